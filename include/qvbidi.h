/* The printer communication interface in plain C: a printer handle, one
 * printer operation per call, every failure reported in the caller's error
 * record.
 *
 * Common contract of every function below that takes a handle and a
 * `qvbidi_error_tag*` (the last argument):
 *  - the record pointer may be null; then nothing is recorded;
 *  - a null handle leaves {1000, "printer"} and returns the failure value;
 *  - otherwise the record is set to {0, NULL} first, and on failure holds the
 *    code (1000-1011 of the library, -1 for an unexpected failure, anything
 *    else the printer's own result code) and a static text or NULL that the
 *    caller never frees;
 *  - failure values: NULL for a text, a pointer or a handle; {0, NULL} for a
 *    bytes or list record; 0 for a number; false for a truth value;
 *  - every result is released only by the library's function named with it,
 *    never by free(); results stay valid after the handle is closed;
 *  - a null text argument gives {1000, the argument's name}; every other
 *    pointer argument must be valid;
 *  - nothing is kept beyond the call; each call opens and closes its own
 *    connection to the printer. */
#ifndef QVBIDI_H
#define QVBIDI_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "qvbidi_types.h"

QVR7M_EXTERN_C_BEGIN

/* An open printer; made by the open functions, ended by qvbidi_close_printer. */
typedef struct qvbidi_printer_tag qvbidi_printer_tag;

typedef struct qvbidi_error_tag {
  int32_t code;
  const char* what;
} qvbidi_error_tag;

/* data is released with qvbidi_free_bytes (also when size is 0). */
typedef struct qvbidi_bytes_tag {
  size_t size;
  uint8_t* data;
} qvbidi_bytes_tag;

/* One entry of the EEPROM block list. */
typedef struct qvbidi_eeprom_block_info_tag {
  uint32_t value1;
  uint32_t value2;
  uint64_t value3;
} qvbidi_eeprom_block_info_tag;

/* items is released with qvbidi_free_eeprom_block_info. */
typedef struct qvbidi_eeprom_block_list_tag {
  size_t count;
  qvbidi_eeprom_block_info_tag* items;
} qvbidi_eeprom_block_list_tag;

/* A block: a loaded one owns its data and is released with
 * qvbidi_free_eeprom_block_data; one built by the caller owns nothing. */
typedef struct qvbidi_eeprom_block_data_tag {
  uint32_t field1;
  uint32_t field2;
  size_t size;
  const uint8_t* data;
} qvbidi_eeprom_block_data_tag;

/* Called once per piece of received data, during the call only; user is
 * passed unchanged. */
typedef bool (*qvbidi_data_callback_t)(void* user, const uint8_t* data, size_t size);

QVR7M_CHECK_SIZE(qvbidi_eeprom_block_info_tag, 16);
QVR7M_CHECK_OFFSET(qvbidi_eeprom_block_info_tag, value2, 4);
QVR7M_CHECK_OFFSET(qvbidi_eeprom_block_info_tag, value3, 8);
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
QVR7M_CHECK_SIZE(qvbidi_error_tag, 16);
QVR7M_CHECK_OFFSET(qvbidi_error_tag, what, 8);
QVR7M_CHECK_SIZE(qvbidi_bytes_tag, 16);
QVR7M_CHECK_OFFSET(qvbidi_bytes_tag, data, 8);
QVR7M_CHECK_SIZE(qvbidi_eeprom_block_list_tag, 16);
QVR7M_CHECK_OFFSET(qvbidi_eeprom_block_list_tag, items, 8);
QVR7M_CHECK_SIZE(qvbidi_eeprom_block_data_tag, 24);
QVR7M_CHECK_OFFSET(qvbidi_eeprom_block_data_tag, size, 8);
QVR7M_CHECK_OFFSET(qvbidi_eeprom_block_data_tag, data, 16);
#endif

/* ---- Handle and release functions ---- */

/* A handle on the print queue of that name: the name QVR_EnumPrinter reports
 * (its printer-info, else its printer-name). Nothing is looked up here: an
 * unknown queue gives a handle whose first call fails with 1001. NULL on
 * failure ({1000, "printer_name"} for a null name); close with
 * qvbidi_close_printer. */
qvbidi_printer_tag* qvbidi_open_printer(const char* printer_name, qvbidi_error_tag* error);
/* A handle on a network printer at a host name or address; as above. */
qvbidi_printer_tag* qvbidi_open_network_printer(const char* printer_name, qvbidi_error_tag* error);
/* Does nothing with NULL. */
void qvbidi_close_printer(qvbidi_printer_tag* printer);
/* The IEEE 1284 device identifier; NULL on failure; qvbidi_free_string. */
char* qvbidi_get_ieee1284_device_id(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
/* 1 USB, 2 network; 0 on failure. Sends nothing to the printer. */
int qvbidi_get_connection_interface(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
/* The release functions do nothing with NULL. */
void qvbidi_free_string(char* text);
void qvbidi_free_bytes(uint8_t* data);
void qvbidi_free_eeprom_block_info(qvbidi_eeprom_block_info_tag* items);
void qvbidi_free_eeprom_block_data(qvbidi_eeprom_block_data_tag* block);

/* ---- Texts: JSON (compact) unless said otherwise; NULL on failure,
 * released with qvbidi_free_string ---- */

char* qvbidi_fetch_printer_status(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidi_fetch_firmware_version(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidi_fetch_firmware_version_for_qvr7(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidi_fetch_identifiers(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidi_fetch_ink_versions(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidi_fetch_local_time(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidi_fetch_circulation_schedule(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidi_fetch_humidify_schedule(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidi_fetch_ink_cartridge_status(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidi_fetch_polyester_printing_expiration_time(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
/* Plain texts: the serial number; the host name up to its first NUL. */
char* qvbidi_fetch_serial_number(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidi_fetch_hostname(qvbidi_printer_tag* printer, qvbidi_error_tag* error);

/* ---- Bytes: {0, NULL} on failure, data released with qvbidi_free_bytes ---- */

qvbidi_bytes_tag qvbidi_fetch_ink_versions_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error);

/* ---- Values ---- */

/* true exactly when the printer accepted maintenance mode. */
bool qvbidi_is_maintenance_mode_acceptable(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
/* 0 on failure. */
qvbidi_ip_address_configuration_t qvbidi_fetch_ip_address_configuration(qvbidi_printer_tag* printer,
                                                                        qvbidi_error_tag* error);
/* 0 on failure. */
qvbidi_humidify_extension_t qvbidi_fetch_humidify_extension(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
/* Sends size bytes at data (null data gives {1000, "data"}); the value the
 * printer answers; 0 on failure. */
uint32_t qvbidi_start_print(qvbidi_printer_tag* printer, const uint8_t* data, size_t size, qvbidi_error_tag* error);
/* Not implemented: always twelve zero bytes and {-1, "not implemented"},
 * whatever the handle. */
qvbidi_ipv4_address_set_tag qvbidi_fetch_ipv4_address(qvbidi_printer_tag* printer, qvbidi_error_tag* error);

/* ---- EEPROM blocks ---- */

/* {0, NULL} on failure; items released with qvbidi_free_eeprom_block_info. */
qvbidi_eeprom_block_list_tag qvbidi_list_eeprom_blocks(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
/* NULL on failure; released with qvbidi_free_eeprom_block_data. */
qvbidi_eeprom_block_data_tag* qvbidi_load_eeprom_block_data(qvbidi_printer_tag* printer, uint32_t block_id,
                                                            qvbidi_error_tag* error);
/* block must be valid; its data is read during the call only. */
void qvbidi_store_eeprom_block_data(qvbidi_printer_tag* printer, const qvbidi_eeprom_block_data_tag* block,
                                    qvbidi_error_tag* error);

/* ---- Settings and adjustments: success or failure in the record only ---- */

/* parts must hold count valid parts; each is checked before anything is sent. */
void qvbidi_update_firmware(qvbidi_printer_tag* printer, const qvbidi_firmware_tag* parts, size_t count,
                            qvbidi_error_tag* error);
void qvbidi_update_ip_address_configuration(qvbidi_printer_tag* printer, qvbidi_ip_address_configuration_t method,
                                            qvbidi_error_tag* error);
void qvbidi_update_ipv4_address(qvbidi_printer_tag* printer, qvbidi_ipv4_address_set_tag addresses,
                                qvbidi_error_tag* error);
/* At most 32 bytes go out. A null name gives {1000, "name"}. */
void qvbidi_update_hostname(qvbidi_printer_tag* printer, const char* name, qvbidi_error_tag* error);
/* At most 8 bytes (else 1000). A null serial gives {1000, "serial"}. */
void qvbidi_update_print_head_serial_number(qvbidi_printer_tag* printer, qvbidi_print_head_t head, const char* serial,
                                            qvbidi_error_tag* error);
void qvbidi_update_print_head_serial_number_with_index(qvbidi_printer_tag* printer, uint8_t head, uint8_t index,
                                                       const char* serial, qvbidi_error_tag* error);
void qvbidi_update_v_rating(qvbidi_printer_tag* printer, qvbidi_print_head_t head, uint32_t value,
                            qvbidi_error_tag* error);
void qvbidi_update_v_rating_with_index(qvbidi_printer_tag* printer, uint8_t head, uint8_t index, uint32_t value,
                                       qvbidi_error_tag* error);
void qvbidi_update_v_rating_adjustment(qvbidi_printer_tag* printer, uint8_t head, int8_t a, int8_t b,
                                       qvbidi_error_tag* error);
void qvbidi_reset_v_rating_adjustment(qvbidi_printer_tag* printer, uint8_t head, qvbidi_error_tag* error);
void qvbidi_update_color_firing_adjustment(qvbidi_printer_tag* printer, uint8_t resolution, int8_t a, int8_t b,
                                           int8_t c, int8_t d, qvbidi_error_tag* error);
void qvbidi_reset_color_firing_adjustment(qvbidi_printer_tag* printer, uint8_t resolution, qvbidi_error_tag* error);
void qvbidi_update_white_firing_adjustment(qvbidi_printer_tag* printer, uint8_t resolution, int8_t a, int8_t b,
                                           int8_t c, int8_t d, qvbidi_error_tag* error);
void qvbidi_reset_white_firing_adjustment(qvbidi_printer_tag* printer, uint8_t resolution, qvbidi_error_tag* error);
/* The six functions with index take the head index before the resolution. */
void qvbidi_update_color_firing_adjustment_with_index(qvbidi_printer_tag* printer, uint8_t index, uint8_t resolution,
                                                      int8_t a, int8_t b, int8_t c, int8_t d, qvbidi_error_tag* error);
void qvbidi_reset_color_firing_adjustment_with_index(qvbidi_printer_tag* printer, uint8_t index, uint8_t resolution,
                                                     qvbidi_error_tag* error);
void qvbidi_update_white_firing_adjustment_with_index(qvbidi_printer_tag* printer, uint8_t index, uint8_t resolution,
                                                      int8_t a, int8_t b, int8_t c, int8_t d, qvbidi_error_tag* error);
void qvbidi_reset_white_firing_adjustment_with_index(qvbidi_printer_tag* printer, uint8_t index, uint8_t resolution,
                                                     qvbidi_error_tag* error);
void qvbidi_update_special_firing_adjustment_with_index(qvbidi_printer_tag* printer, uint8_t index, uint8_t resolution,
                                                        int8_t a, int8_t b, int8_t c, int8_t d,
                                                        qvbidi_error_tag* error);
void qvbidi_reset_special_firing_adjustment_with_index(qvbidi_printer_tag* printer, uint8_t index, uint8_t resolution,
                                                       qvbidi_error_tag* error);
void qvbidi_update_white_color_alignment(qvbidi_printer_tag* printer, uint8_t resolution, int8_t x, int8_t y,
                                         qvbidi_error_tag* error);
void qvbidi_reset_white_color_alignment(qvbidi_printer_tag* printer, uint8_t resolution, qvbidi_error_tag* error);
void qvbidi_update_white_special_alignment(qvbidi_printer_tag* printer, uint8_t resolution, int8_t x, int8_t y,
                                           qvbidi_error_tag* error);
void qvbidi_reset_white_special_alignment(qvbidi_printer_tag* printer, uint8_t resolution, qvbidi_error_tag* error);
void qvbidi_update_color_heads_alignment(qvbidi_printer_tag* printer, uint8_t resolution, int8_t value,
                                         qvbidi_error_tag* error);
void qvbidi_update_white_heads_alignment(qvbidi_printer_tag* printer, uint8_t resolution, int8_t value,
                                         qvbidi_error_tag* error);
void qvbidi_update_special_heads_alignment(qvbidi_printer_tag* printer, uint8_t resolution, int8_t value,
                                           qvbidi_error_tag* error);
void qvbidi_reset_color_heads_alignment(qvbidi_printer_tag* printer, uint8_t resolution, qvbidi_error_tag* error);
void qvbidi_reset_white_heads_alignment(qvbidi_printer_tag* printer, uint8_t resolution, qvbidi_error_tag* error);
void qvbidi_reset_special_heads_alignment(qvbidi_printer_tag* printer, uint8_t resolution, qvbidi_error_tag* error);
void qvbidi_execute_carriage_speed_adjustment(qvbidi_printer_tag* printer, bool flag, qvbidi_error_tag* error);
void qvbidi_update_carriage_round_trip_misalignment_correction(qvbidi_printer_tag* printer, int8_t a, int8_t b,
                                                               qvbidi_error_tag* error);
void qvbidi_reset_carriage_round_trip_misalignment_correction(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
void qvbidi_update_belt_pitch_print_head_length_correction(qvbidi_printer_tag* printer, int8_t a, int8_t b, int8_t c,
                                                           int8_t d, qvbidi_error_tag* error);
void qvbidi_update_belt_pitch_print_head_length_correction_maxroll(qvbidi_printer_tag* printer, int8_t a, int8_t b,
                                                                   int8_t c, int8_t d, qvbidi_error_tag* error);
void qvbidi_reset_belt_pitch_print_head_length_correction_maxroll(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
void qvbidi_update_local_time(qvbidi_printer_tag* printer, time_t now, qvbidi_error_tag* error);
void qvbidi_update_polyester_printing_expiration_time(qvbidi_printer_tag* printer, time_t expiration,
                                                      time_t printer_time, qvbidi_error_tag* error);
void qvbidi_update_circulation_schedule(qvbidi_printer_tag* printer, qvbidi_circulation_schedule_tag schedule,
                                        qvbidi_error_tag* error);
void qvbidi_update_humidify_schedule(qvbidi_printer_tag* printer, qvbidi_humidify_schedule_tag schedule,
                                     qvbidi_error_tag* error);
void qvbidi_update_humidify_extension(qvbidi_printer_tag* printer, qvbidi_humidify_extension_t level,
                                      qvbidi_error_tag* error);
void qvbidi_emulate_pressing_push_button(qvbidi_printer_tag* printer, qvbidi_push_button_t button,
                                         qvbidi_error_tag* error);
void qvbidi_adjust_platen_height(qvbidi_printer_tag* printer, qvbidi_platen_height_t height,
                                 qvbidi_platen_height_timing_t timing, qvbidi_error_tag* error);
void qvbidi_drive_platen_unit(qvbidi_printer_tag* printer, qvbidi_platen_unit_operation_t operation,
                              qvbidi_error_tag* error);

/* ---- Log streams: callback(user, data, size) per received piece; data
 * delivered before a failure is incomplete ---- */

/* The printer log; a callback returning false gets nothing more. */
void qvbidi_fetch_log(qvbidi_printer_tag* printer, qvbidi_data_callback_t callback, void* user,
                      qvbidi_error_tag* error);
/* The parts log since a time: JSON {"digits_18_code", "log_size",
 * "serial_number"}; NULL on failure; qvbidi_free_string. */
char* qvbidi_fetch_parts_log(qvbidi_printer_tag* printer, time_t since, uint32_t kind, qvbidi_data_callback_t callback,
                             void* user, qvbidi_error_tag* error);
char* qvbidi_fetch_parts_log_qvr7(qvbidi_printer_tag* printer, time_t since, uint32_t kind,
                                  qvbidi_data_callback_t callback, void* user, qvbidi_error_tag* error);

/* ---- Status queries ---- */

/* {"device", "driver"}; contacts no printer. NULL on failure;
 * qvbidi_free_string. */
char* qvbidi_get_device_info(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
/* Maintenance mode, identifiers and realtime status in one exchange:
 * {"realtime_status", "serial_number"}; NULL on failure; qvbidi_free_string. */
char* qvbidi_fetch_status(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
/* Each status block as its record's JSON (NULL on failure, 1006 when the
 * block is too short for the record; qvbidi_free_string) and raw ({0, NULL}
 * on failure; data released with qvbidi_free_bytes). A first block byte
 * other than 0 is the error code of both forms. */
char* qvbidi_fetch_realtime_status(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
qvbidi_bytes_tag qvbidi_fetch_realtime_status_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidi_fetch_realtime_status_ex(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
qvbidi_bytes_tag qvbidi_fetch_realtime_status_ex_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidi_fetch_realtime_status_qvr7(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
qvbidi_bytes_tag qvbidi_fetch_realtime_status_qvr7_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidi_fetch_realtime_status_qvr7sp(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
qvbidi_bytes_tag qvbidi_fetch_realtime_status_qvr7sp_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidi_fetch_realtime_status_qvr7sp_enhance(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
qvbidi_bytes_tag qvbidi_fetch_realtime_status_qvr7sp_enhance_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidi_fetch_live_status(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
qvbidi_bytes_tag qvbidi_fetch_live_status_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidi_fetch_live_status_qvr7(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
qvbidi_bytes_tag qvbidi_fetch_live_status_qvr7_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidi_fetch_live_status_qvr7sp(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
qvbidi_bytes_tag qvbidi_fetch_live_status_qvr7sp_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error);

/* ---- Control channel (TCP 48001) of network printers: one control request
 * per call, no maintenance mode. A USB printer gives 1002 with nothing sent;
 * an answer under another code, or too short for its record or the ink data,
 * gives 1006. ---- */

/* Each status block as its record's JSON (NULL on failure; qvbidi_free_string)
 * and raw: the answer as it came, whatever its length ({0, NULL} on failure;
 * data released with qvbidi_free_bytes). No result inside a block is checked. */
char* qvbidictrl_fetch_realtime_status(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
qvbidi_bytes_tag qvbidictrl_fetch_realtime_status_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidictrl_fetch_realtime_status_ex(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
qvbidi_bytes_tag qvbidictrl_fetch_realtime_status_ex_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidictrl_fetch_realtime_status_qvr7(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
qvbidi_bytes_tag qvbidictrl_fetch_realtime_status_qvr7_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidictrl_fetch_realtime_status_qvr7sp(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
qvbidi_bytes_tag qvbidictrl_fetch_realtime_status_qvr7sp_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidictrl_fetch_live_status(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
qvbidi_bytes_tag qvbidictrl_fetch_live_status_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidictrl_fetch_live_status_qvr7(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
qvbidi_bytes_tag qvbidictrl_fetch_live_status_qvr7_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
char* qvbidictrl_fetch_live_status_qvr7sp(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
qvbidi_bytes_tag qvbidictrl_fetch_live_status_qvr7sp_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
/* The ink-version bytes as a JSON array of numbers, and as bytes; the
 * printer's result byte is not examined. */
char* qvbidictrl_fetch_ink_versions(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
qvbidi_bytes_tag qvbidictrl_fetch_ink_versions_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
/* The six ink cartridges as JSON; NULL on failure; qvbidi_free_string. */
char* qvbidictrl_fetch_ink_cartridge_status(qvbidi_printer_tag* printer, qvbidi_error_tag* error);
/* The parts log since a time: the log bytes reach callback in pieces of at
 * most 1024 bytes, then once with (NULL, 0); its return value is not
 * consulted, the whole log is always read. Returns {"digits_18_code",
 * "log_size", "serial_number"} (qvbidi_free_string), or NULL with the
 * printer's result code (nothing delivered) or 1006 when no log came; bytes
 * delivered before a failure stay delivered. A null callback takes the log. */
char* qvbidictrl_fetch_parts_log(qvbidi_printer_tag* printer, time_t since, uint32_t kind,
                                 qvbidi_data_callback_t callback, void* user, qvbidi_error_tag* error);

QVR7M_EXTERN_C_END

#endif
