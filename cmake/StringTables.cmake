# qvr_add_string_table(<target> <symbol> <file>): compiles the UTF-8
# "KEY=text" table <file> into <target> as
#   extern const qvr::platform::StringTable <symbol>;   (a global name)
# (declare it in the program's own header). The table is rebuilt when the
# file changes.
function(qvr_add_string_table target symbol file)
  get_filename_component(abs ${file} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${symbol}_strings.cc)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${abs} -DOUT=${out} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_string_table.cmake
    DEPENDS ${abs} ${PROJECT_SOURCE_DIR}/cmake/embed_string_table.cmake
    COMMENT "Compiling string table ${symbol}")
  target_sources(${target} PRIVATE ${out})
endfunction()
