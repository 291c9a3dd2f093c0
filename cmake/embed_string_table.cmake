# Writes OUT: a C++ source holding the bytes of IN as the string table SYMBOL.
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUT} "// Generated from ${IN}; edit that file.\n#include \"platform/string_table.h\"\n\n"
  "namespace {\nconstexpr char kText[] = {${bytes} 0};\n}  // namespace\n\n"
  "extern const qvr::platform::StringTable ${SYMBOL};\n"
  "const qvr::platform::StringTable ${SYMBOL}{{kText, sizeof kText - 1}};\n")
