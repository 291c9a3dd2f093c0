/*
 * Wraps net-snmp for a single SNMPv2c GET and turns the variable it returns into a tagged Value.
 * Each Value factory pairs a fixed syntax code with its data, and the header's getters return data
 * only when that code matches. Get first configures the library once per process through
 * initialiseLibrary, then parses the OID text. It opens a session to the bracketed or plain peer,
 * sends one GET and converts the first returned variable. RAII deleters close the session and free
 * the answer on every return path. Failures come back as ErrorCode values rather than exceptions.
 */
#include "bidi/link/snmp.h"

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
// clang-format on

#include <cstdlib>
#include <memory>
#include <mutex>

namespace QvBidi::communications {

// Codes run 0 to 14 in the order of these factories. OfInteger and OfInteger32 both hold an
// int32_t, but under codes 1 and 2, so GetInteger on an OfInteger32 value returns null. OfEmpty,
// OfNoSuchObject and OfNoSuchInstance all carry no data and differ only by code.
Value Value::OfEmpty() {
  return Value(0, std::monostate{});
}
Value Value::OfInteger(int32_t v) {
  return Value(1, v);
}
Value Value::OfInteger32(int32_t v) {
  return Value(2, v);
}
Value Value::OfOctetString(std::string v) {
  return Value(3, std::move(v));
}
Value Value::OfOid(std::vector<uint32_t> v) {
  return Value(4, std::move(v));
}
Value Value::OfBits(std::vector<uint8_t> v) {
  return Value(5, std::move(v));
}
Value Value::OfIpAddress(std::array<uint8_t, 4> v) {
  return Value(6, v);
}
Value Value::OfCounter32(uint32_t v) {
  return Value(7, v);
}
Value Value::OfGauge32(uint32_t v) {
  return Value(8, v);
}
Value Value::OfTimeTicks(uint32_t v) {
  return Value(9, v);
}
Value Value::OfCounter64(uint64_t v) {
  return Value(10, v);
}
Value Value::OfUnsigned32(uint32_t v) {
  return Value(11, v);
}
Value Value::OfOpaque(std::vector<uint8_t> v) {
  return Value(12, std::move(v));
}
Value Value::OfNoSuchObject() {
  return Value(13, std::monostate{});
}
Value Value::OfNoSuchInstance() {
  return Value(14, std::monostate{});
}

namespace mac::snmp {

namespace {

// Once per process, and quiet inside a host application: no MIB files, no
// configuration or persistent state read or written, no log output.
void initialiseLibrary() {
  static std::once_flag once;
  // call_once makes concurrent first callers wait until setup has finished. The settings are
  // applied before init_snmp, the call that starts the library with them.
  std::call_once(once, [] {
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_CONFIG_LOAD, 1);
    netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_WARNINGS, 0);
    netsnmp_set_mib_directory("");
    snmp_disable_log();
    netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_DEBUG);
    init_snmp("qvbidi");
  });
}

std::vector<uint8_t> bytesOf(const netsnmp_variable_list& v) {
  // Copies val_len raw bytes; a length of 0 gives an empty vector.
  return std::vector<uint8_t>(v.val.string, v.val.string + v.val_len);
}

Value convert(const netsnmp_variable_list& v) {
  switch (v.type) {
    case ASN_INTEGER:
      return Value::OfInteger(static_cast<int32_t>(*v.val.integer));
    case ASN_BIT_STR:
      return Value::OfBits(bytesOf(v));
    case ASN_OCTET_STR:
      return Value::OfOctetString(std::string(reinterpret_cast<const char*>(v.val.string), v.val_len));
    case ASN_NULL:
      return Value::OfEmpty();
    case ASN_OBJECT_ID: {
      std::vector<uint32_t> ids;
      // val_len counts bytes, so it is divided by sizeof(oid) to get the number of
      // sub-identifiers, each of which is narrowed to 32 bits.
      for (std::size_t i = 0; i < v.val_len / sizeof(oid); ++i) ids.push_back(static_cast<uint32_t>(v.val.objid[i]));
      return Value::OfOid(std::move(ids));
    }
    case ASN_IPADDRESS: {
      std::array<uint8_t, 4> a{};
      // At most four bytes are copied; a shorter value leaves the remaining bytes 0.
      for (std::size_t i = 0; i < 4 && i < v.val_len; ++i) a[i] = v.val.string[i];
      return Value::OfIpAddress(a);
    }
    case ASN_COUNTER:
      return Value::OfCounter32(static_cast<uint32_t>(*v.val.integer));
    case ASN_GAUGE:
      return Value::OfGauge32(static_cast<uint32_t>(*v.val.integer));
    case ASN_TIMETICKS:
      return Value::OfTimeTicks(static_cast<uint32_t>(*v.val.integer));
    case ASN_OPAQUE:
      return Value::OfOpaque(bytesOf(v));
    case ASN_COUNTER64:
      // The two halves are joined as high << 32 | low. For example, high 1 and low 2 give
      // 4294967298.
      return Value::OfCounter64(static_cast<uint64_t>(v.val.counter64->high) << 32 |
                                static_cast<uint32_t>(v.val.counter64->low));
    case ASN_UINTEGER:
      return Value::OfUnsigned32(static_cast<uint32_t>(*v.val.integer));
    case SNMP_NOSUCHOBJECT:
      return Value::OfNoSuchObject();
    case SNMP_NOSUCHINSTANCE:
      return Value::OfNoSuchInstance();
    default:
      // Any type not listed becomes syntax 0, the same as ASN_NULL.
      return Value::OfEmpty();
  }
}

// The peer text of a host: an IPv6 literal needs the udp6 transport and
// brackets, since a bare one would read as host:port.
std::string peerOf(std::string_view host) {
  // "[a:b]" becomes "udp6:[a:b]", and a bare "a:b" becomes "udp6:[a:b]". A host with no colon,
  // such as a plain name or an IPv4 address, passes through unchanged.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return "udp6:" + std::string(host);
  if (host.find(':') != std::string_view::npos) return "udp6:[" + std::string(host) + "]";
  return std::string(host);
}

// Deleters for unique_ptr, so that every early return in Get releases the session and the answer.
struct SessionCloser {
  void operator()(void* s) const { snmp_sess_close(s); }
};
struct PduFreer {
  void operator()(netsnmp_pdu* p) const { snmp_free_pdu(p); }
};

}  // namespace

std::variant<GetResponse, ErrorCode> Snmp::Get(std::string_view host, std::string_view community,
                                               std::string_view oidText, uint32_t timeoutMs) const {
  // net-snmp sends a request without a peer to the local machine, whose
  // answer would be taken for the printer's.
  if (host.empty()) return ErrorCode::OsError;
  initialiseLibrary();

  oid name[MAX_OID_LEN];
  std::size_t nameLength = MAX_OID_LEN;
  const std::string oidString(oidText);
  // nameLength goes in as the array's capacity and comes back as the number of sub-identifiers
  // parsed. Text that does not parse is reported as InvalidArgument before any session opens.
  if (snmp_parse_oid(oidString.c_str(), name, &nameLength) == nullptr) return ErrorCode::InvalidArgument;

  netsnmp_session settings;
  snmp_sess_init(&settings);
  settings.version = SNMP_VERSION_2c;
  // net-snmp takes microseconds. The value is widened to long before multiplying, so 2000 ms
  // becomes 2000000.
  settings.timeout = static_cast<long>(timeoutMs) * 1000;
  std::string peer = peerOf(host);
  // peer and communityBytes are locals that stay alive through snmp_sess_open, because settings
  // points into their buffers.
  settings.peername = peer.data();
  std::string communityBytes(community);
  settings.community = reinterpret_cast<u_char*>(communityBytes.data());
  settings.community_len = communityBytes.size();
  std::unique_ptr<void, SessionCloser> session(snmp_sess_open(&settings));
  if (!session) return ErrorCode::OsError;

  netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_GET);
  if (request == nullptr) return ErrorCode::OutOfMemory;
  if (snmp_add_null_var(request, name, nameLength) == nullptr) {
    // The request has not been handed to the library yet, so it is freed here by hand.
    snmp_free_pdu(request);
    return ErrorCode::OutOfMemory;
  }
  netsnmp_pdu* raw = nullptr;
  const int status = snmp_sess_synch_response(session.get(), request, &raw);  // frees the request
  // The answer is wrapped immediately, so the timeout and error returns below free it too. A null
  // raw gives an empty holder.
  std::unique_ptr<netsnmp_pdu, PduFreer> response(raw);
  if (status == STAT_TIMEOUT) return ErrorCode::Timeout;
  if (status != STAT_SUCCESS || !response) return ErrorCode::OsError;
  // A protocol error status from the agent, such as an unknown community, is reported apart from
  // transport failures.
  if (response->errstat != SNMP_ERR_NOERROR) return ErrorCode::CommunicationError;
  if (response->variables == nullptr) return ErrorCode::Unknown;

  // Only the first variable is read. Its OID comes from the answer, not from the request.
  const netsnmp_variable_list& v = *response->variables;
  GetResponse result;
  for (std::size_t i = 0; i < v.name_length; ++i) result.oid.push_back(static_cast<uint32_t>(v.name[i]));
  result.value = convert(v);
  return result;
}

std::string Community() {
  const char* setting = std::getenv("QVR7M_SNMP_COMMUNITY");
  // An unset variable gives "public". A variable that is set but empty gives an empty community.
  return setting != nullptr ? setting : "public";
}

}  // namespace mac::snmp
}  // namespace QvBidi::communications
