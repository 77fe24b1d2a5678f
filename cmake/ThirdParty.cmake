# Scintilla (with its Qt port ScintillaEditBase) and Lexilla, built as static
# libraries from the sources that scripts/bootstrap.sh unpacks into third_party/.
set(ZOQ_THIRD_PARTY_DIR "${CMAKE_SOURCE_DIR}/third_party" CACHE PATH "Unpacked Scintilla and Lexilla sources")
set(_sci "${ZOQ_THIRD_PARTY_DIR}/scintilla")
set(_lex "${ZOQ_THIRD_PARTY_DIR}/lexilla")
if(NOT EXISTS "${_sci}/qt/ScintillaEditBase/ScintillaEditBase.h" OR NOT EXISTS "${_lex}/include/Lexilla.h")
  message(FATAL_ERROR "Scintilla/Lexilla sources are missing in ${ZOQ_THIRD_PARTY_DIR}; run scripts/bootstrap.sh first.")
endif()

file(GLOB _sci_core CONFIGURE_DEPENDS "${_sci}/src/*.cxx")
add_library(scintilla STATIC
  ${_sci_core}
  "${_sci}/qt/ScintillaEditBase/PlatQt.cpp"
  "${_sci}/qt/ScintillaEditBase/ScintillaQt.cpp"
  "${_sci}/qt/ScintillaEditBase/ScintillaEditBase.cpp"
  "${_sci}/qt/ScintillaEditBase/ScintillaQt.h"
  "${_sci}/qt/ScintillaEditBase/ScintillaEditBase.h")
set_target_properties(scintilla PROPERTIES AUTOMOC ON)
target_include_directories(scintilla SYSTEM PUBLIC
  "${_sci}/include" "${_sci}/src" "${_sci}/qt/ScintillaEditBase")
target_compile_definitions(scintilla PUBLIC SCINTILLA_QT=1 PRIVATE MAKING_LIBRARY=1)
target_compile_options(scintilla PRIVATE -w)
target_link_libraries(scintilla PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Core5Compat)

file(GLOB _lex_lexers CONFIGURE_DEPENDS "${_lex}/lexers/*.cxx")
file(GLOB _lex_lib CONFIGURE_DEPENDS "${_lex}/lexlib/*.cxx")
add_library(lexilla_static STATIC "${_lex}/src/Lexilla.cxx" ${_lex_lib} ${_lex_lexers})
target_include_directories(lexilla_static SYSTEM PUBLIC "${_lex}/include" "${_sci}/include" PRIVATE "${_lex}/lexlib")
target_compile_options(lexilla_static PRIVATE -w)
# Everyone links "lexilla": the whole archive goes in, so that the executable
# exports the complete Lexilla interface for the plug-ins.
add_library(lexilla INTERFACE)
target_link_libraries(lexilla INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,lexilla_static>")

# The versions compiled in, from the version.txt files of the sources that
# bootstrap.sh checked ("533" is 5.3.3), for the About dialog's credits.
function(zoq_third_party_version file out)
  file(STRINGS "${file}" _digits LIMIT_COUNT 1 REGEX "^[0-9]+")
  string(STRIP "${_digits}" _digits)
  string(LENGTH "${_digits}" _n)
  if(_n LESS 3)
    message(FATAL_ERROR "Unexpected version text '${_digits}' in ${file}")
  endif()
  string(SUBSTRING "${_digits}" 0 1 _major)
  string(SUBSTRING "${_digits}" 1 1 _minor)
  string(SUBSTRING "${_digits}" 2 -1 _patch)
  set(${out} "${_major}.${_minor}.${_patch}" PARENT_SCOPE)
endfunction()
zoq_third_party_version("${_sci}/version.txt" ZOQ_SCINTILLA_VERSION)
zoq_third_party_version("${_lex}/version.txt" ZOQ_LEXILLA_VERSION)
set(ZOQ_SCINTILLA_VERSION "${ZOQ_SCINTILLA_VERSION}" CACHE INTERNAL "Scintilla version compiled in")
set(ZOQ_LEXILLA_VERSION "${ZOQ_LEXILLA_VERSION}" CACHE INTERNAL "Lexilla version compiled in")
