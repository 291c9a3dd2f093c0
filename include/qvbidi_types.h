/* Records and enumerations that the printer communication interface takes
 * from its callers: print heads, panel and platen actions, network settings,
 * the circulation and humidify schedules and firmware parts. Records use the
 * platform's natural alignment (no packing directive), so a caller and the
 * library agree on them; the checks below pin the x86-64 layouts. The
 * enumerations are 32 bits wide at the interface, which a C enum does not
 * guarantee, so each is a uint32_t with named values. */
#ifndef QVBIDI_TYPES_H
#define QVBIDI_TYPES_H

#include "qvr7m_types.h"

QVR7M_EXTERN_C_BEGIN

/* The head group of the head serial number and V-rating settings. */
typedef uint32_t qvbidi_print_head_t;
#define QVBIDI_PRINT_HEAD_COLOR ((qvbidi_print_head_t)0)
#define QVBIDI_PRINT_HEAD_WHITE ((qvbidi_print_head_t)1)

/* Panel, platen and platen-unit values: passed to the printer unchecked,
 * their meanings are the printer's. */
typedef uint32_t qvbidi_push_button_t;
typedef uint32_t qvbidi_platen_height_t;
typedef uint32_t qvbidi_platen_height_timing_t;
#define QVBIDI_PLATEN_HEIGHT_TIMING_NOW ((qvbidi_platen_height_timing_t)1)
typedef uint32_t qvbidi_platen_unit_operation_t;

/* How the printer gets its IPv4 address: 0 or 1. */
typedef uint32_t qvbidi_ip_address_configuration_t;
#define QVBIDI_IP_ADDRESS_CONFIGURATION_0 ((qvbidi_ip_address_configuration_t)0)
#define QVBIDI_IP_ADDRESS_CONFIGURATION_1 ((qvbidi_ip_address_configuration_t)1)

/* Day of a humidify period, 0-6 (passed through, the printer decides which
 * day 0 is), or none. */
typedef uint32_t qvbidi_humidify_weekday_tag;
#define QVBIDI_HUMIDIFY_WEEKDAY_NONE ((qvbidi_humidify_weekday_tag)255)

/* Humidify extension level, 1 to 3. */
typedef uint32_t qvbidi_humidify_extension_t;
#define QVBIDI_HUMIDIFY_EXTENSION_1 ((qvbidi_humidify_extension_t)1)
#define QVBIDI_HUMIDIFY_EXTENSION_2 ((qvbidi_humidify_extension_t)2)
#define QVBIDI_HUMIDIFY_EXTENSION_3 ((qvbidi_humidify_extension_t)3)

/* The printer's fixed address set, each address first octet first; the
 * twelve bytes go to the printer as they lie here. */
typedef struct qvbidi_ipv4_address_set_tag {
  uint8_t address[4];
  uint8_t subnet_mask[4];
  uint8_t gateway[4];
} qvbidi_ipv4_address_set_tag;

/* Circulation kinds. */
#define QVBIDI_CIRCULATION_NORMAL 1u
#define QVBIDI_CIRCULATION_LONG 2u

typedef struct qvbidi_circulation_schedule_entry_tag {
  uint8_t hour;   /* 0-23 */
  uint8_t minute; /* 0-59 */
  uint32_t kind;  /* QVBIDI_CIRCULATION_NORMAL or _LONG */
} qvbidi_circulation_schedule_entry_tag;

/* Up to 8 circulation runs a day; entries from count on are not read. */
typedef struct qvbidi_circulation_schedule_tag {
  uint8_t count;
  qvbidi_circulation_schedule_entry_tag entries[8];
} qvbidi_circulation_schedule_tag;

/* Hours and minutes of 255 mean "none". */
typedef struct qvbidi_humidify_schedule_entry_tag {
  qvbidi_humidify_weekday_tag weekday;
  uint8_t start_hour;
  uint8_t start_minute;
  uint8_t end_hour;
  uint8_t end_minute;
} qvbidi_humidify_schedule_entry_tag;

/* One humidify period per weekday; entries from count on are not read. */
typedef struct qvbidi_humidify_schedule_tag {
  uint8_t count;
  qvbidi_humidify_schedule_entry_tag entries[7];
} qvbidi_humidify_schedule_tag;

/* One firmware image part: type 1-8, reserved 0, size not 0, data not null;
 * data is read during the call only. */
typedef struct qvbidi_firmware_tag {
  uint32_t type;
  uint8_t reserved;
  uint32_t version;
  uint32_t size;
  const void* data;
} qvbidi_firmware_tag;

QVR7M_CHECK_SIZE(qvbidi_ipv4_address_set_tag, 12);
QVR7M_CHECK_OFFSET(qvbidi_ipv4_address_set_tag, subnet_mask, 4);
QVR7M_CHECK_OFFSET(qvbidi_ipv4_address_set_tag, gateway, 8);

QVR7M_CHECK_SIZE(qvbidi_circulation_schedule_entry_tag, 8);
QVR7M_CHECK_OFFSET(qvbidi_circulation_schedule_entry_tag, minute, 1);
QVR7M_CHECK_OFFSET(qvbidi_circulation_schedule_entry_tag, kind, 4);
QVR7M_CHECK_SIZE(qvbidi_circulation_schedule_tag, 68);
QVR7M_CHECK_OFFSET(qvbidi_circulation_schedule_tag, entries, 4);

QVR7M_CHECK_SIZE(qvbidi_humidify_schedule_entry_tag, 8);
QVR7M_CHECK_OFFSET(qvbidi_humidify_schedule_entry_tag, start_hour, 4);
QVR7M_CHECK_OFFSET(qvbidi_humidify_schedule_entry_tag, start_minute, 5);
QVR7M_CHECK_OFFSET(qvbidi_humidify_schedule_entry_tag, end_hour, 6);
QVR7M_CHECK_OFFSET(qvbidi_humidify_schedule_entry_tag, end_minute, 7);
QVR7M_CHECK_SIZE(qvbidi_humidify_schedule_tag, 60);
QVR7M_CHECK_OFFSET(qvbidi_humidify_schedule_tag, entries, 4);

QVR7M_CHECK_OFFSET(qvbidi_firmware_tag, reserved, 4);
QVR7M_CHECK_OFFSET(qvbidi_firmware_tag, version, 8);
QVR7M_CHECK_OFFSET(qvbidi_firmware_tag, size, 12);
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
QVR7M_CHECK_OFFSET(qvbidi_firmware_tag, data, 16);
QVR7M_CHECK_SIZE(qvbidi_firmware_tag, 24);
#endif

QVR7M_EXTERN_C_END

#endif
