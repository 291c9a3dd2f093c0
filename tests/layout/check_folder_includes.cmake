# Fails when a source folder includes from a folder it must not reach into:
# the print-dialog takes nothing from the filter, the firmware updater nothing
# from the maintenance utility, and the maintenance page sets nothing from the
# application folder above them (the page-set base is theirs).
#   cmake -DROOT=<source folder> -P check_folder_includes.cmake
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -P check_folder_includes.cmake")
endif()

# Each rule: the folder whose files are read, then the include prefix it may not use.
set(rules
    "dialog|filter/"
    "apps/firmware|apps/maintenance/"
    "apps/maintenance/pages|apps/maintenance/app/")

set(failures)
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 forbidden)
  if(NOT IS_DIRECTORY ${ROOT}/${folder})
    list(APPEND failures "${folder}: folder missing")
    continue()
  endif()
  file(GLOB_RECURSE files ${ROOT}/${folder}/*.cc ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.c ${ROOT}/${folder}/*.cpp)
  if(NOT files)
    list(APPEND failures "${folder}: no sources found")
  endif()
  string(REPLACE "/" "\\/" pattern "${forbidden}")
  string(REPLACE "." "\\." pattern "${pattern}")
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]${pattern}")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH name ${ROOT} ${file})
      string(STRIP "${line}" line)
      list(APPEND failures "${name}: ${line} (${folder}/ may not include ${forbidden})")
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Includes across folders that must stay apart:\n  ${text}")
endif()
