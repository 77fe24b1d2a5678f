# Lays out the resource folder of a build tree: every entry of the source tree's
# resources/ as a symbolic link (the translation sources excepted; their compiled
# catalogs are written to Translations/ by the build), so that a program run from
# the build folder finds the shipped data beside itself.
#   cmake -DSOURCE=<resources> -DDEST=<build>/resources -P StageResources.cmake
file(MAKE_DIRECTORY "${DEST}")
file(GLOB _entries RELATIVE "${SOURCE}" "${SOURCE}/*")
foreach(_e ${_entries})
  if(_e STREQUAL "translations" OR _e STREQUAL "Translations")
    continue()
  endif()
  set(_link "${DEST}/${_e}")
  if(IS_SYMLINK "${_link}")
    file(READ_SYMLINK "${_link}" _target)
    if(_target STREQUAL "${SOURCE}/${_e}")
      continue()
    endif()
    file(REMOVE "${_link}")
  elseif(EXISTS "${_link}")
    message(WARNING "${_link} is in the way of the resource link; left as it is.")
    continue()
  endif()
  file(CREATE_LINK "${SOURCE}/${_e}" "${_link}" SYMBOLIC)
endforeach()
# Links whose source entry was removed.
file(GLOB _staged RELATIVE "${DEST}" "${DEST}/*")
foreach(_e ${_staged})
  if(IS_SYMLINK "${DEST}/${_e}" AND NOT EXISTS "${SOURCE}/${_e}")
    file(REMOVE "${DEST}/${_e}")
  endif()
endforeach()
