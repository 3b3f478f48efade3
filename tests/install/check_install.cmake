# cmake -DBUILD_DIR=... -DPREFIX=... -DDESKTOP_FILE_VALIDATE=... -P check_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

foreach(program bin/tessevar bin/tessevar-convert)
  if(NOT EXISTS "${PREFIX}/${program}" OR IS_DIRECTORY "${PREFIX}/${program}")
    message(FATAL_ERROR "not installed: ${program}")
  endif()
  file(READ "${PREFIX}/${program}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    message(FATAL_ERROR "${program} is not a program (starts with ${magic})")
  endif()
endforeach()

set(desktop "${PREFIX}/share/applications/tessevar.desktop")
if(NOT EXISTS "${desktop}")
  message(FATAL_ERROR "no desktop entry at ${desktop}")
endif()
if(NOT DESKTOP_FILE_VALIDATE)
  message(FATAL_ERROR "desktop-file-validate is missing (Debian package desktop-file-utils)")
endif()
execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${desktop}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${output}")
endif()
file(STRINGS "${desktop}" exec REGEX "^Exec=")
file(STRINGS "${desktop}" icon REGEX "^Icon=")
if(NOT exec STREQUAL "Exec=tessevar" OR NOT icon STREQUAL "Icon=tessevar")
  message(FATAL_ERROR "the entry starts \"${exec}\" with \"${icon}\"")
endif()

# The icons the entry names, at 64 x 64 and 48 x 48: each a PNG of its size
# (width and height as the header's two 32-bit numbers, in hexadecimal), 8
# bits per channel, colour type 2 (red, green, blue without alpha), that is
# 24-bit colour.
foreach(icon 64:0000004000000040 48:0000003000000030)
  string(REPLACE ":" ";" icon "${icon}")
  list(GET icon 0 pixels)
  list(GET icon 1 expected_size)
  set(icon_file "${PREFIX}/share/icons/hicolor/${pixels}x${pixels}/apps/tessevar.png")
  if(NOT EXISTS "${icon_file}")
    message(FATAL_ERROR "no icon at ${icon_file}")
  endif()
  file(READ "${icon_file}" header LIMIT 26 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  string(SUBSTRING "${header}" 32 16 size)
  string(SUBSTRING "${header}" 48 4 depth_and_type)
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT size STREQUAL expected_size OR
     NOT depth_and_type STREQUAL "0802")
    message(FATAL_ERROR "the icon is not a ${pixels} x ${pixels} 24-bit PNG (header ${header})")
  endif()
endforeach()

# The manual pages, the completion and the AppStream metadata.
foreach(file share/man/man1/tessevar.1 share/man/man1/tessevar-convert.1
             share/bash-completion/completions/tessevar-convert
             share/metainfo/${APPSTREAM_ID}.metainfo.xml)
  if(NOT EXISTS "${PREFIX}/${file}" OR IS_DIRECTORY "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The portable package's own files stay out of a plain installation.
foreach(file README.txt install-menu-entry.sh tessevar tessevar-convert)
  if(EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "the package's ${file} was installed into the prefix")
  endif()
endforeach()
