# Fails unless README shows PICTURE (a Markdown image) and the file exists.
file(READ ${README} text)
string(FIND "${text}" "](${PICTURE})" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md does not show ${PICTURE}")
endif()
if(NOT EXISTS ${ROOT}/${PICTURE})
  message(FATAL_ERROR "${PICTURE} is missing")
endif()
