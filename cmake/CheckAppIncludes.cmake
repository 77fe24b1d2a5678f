# Fails when a file of an app/ folder reaches another folder around its
# library's include root: "app/<folder>/X.h" (through the repository root that
# the other libraries put on the path) or "../<folder>/X.h". A folder's headers
# are included as "<folder>/X.h", which only the folder itself and the
# libraries that link it can see.
#   cmake -DFOLDER=<app/x> -DSTAMP=<file> -P CheckAppIncludes.cmake
file(GLOB _files "${FOLDER}/*.cpp" "${FOLDER}/*.h")
set(_bad "")
foreach(_file ${_files})
  file(STRINGS "${_file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(app/|\\.\\./)")
  foreach(_line ${_lines})
    string(STRIP "${_line}" _line)
    list(APPEND _bad "${_file}: ${_line}")
  endforeach()
endforeach()
if(_bad)
  list(JOIN _bad "\n  " _text)
  message(FATAL_ERROR "Include app headers as \"<folder>/X.h\" through the libraries the folder links, "
                      "not around them:\n  ${_text}")
endif()
file(TOUCH "${STAMP}")
