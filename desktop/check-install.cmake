# cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder> -P check-install.cmake
# Installs into PREFIX and checks the layout the installed program and the desktop rely on. The
# component install keeps build/install_manifest.txt (what `make uninstall` removes) untouched.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                        --component Unspecified
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "install failed: ${rc}")
endif()

set(expected bin/ravendole share/ravendole/French.ini share/ravendole/English.ini
    share/applications/ravendole.desktop share/icons/hicolor/scalable/apps/ravendole.svg)
foreach(size 16 22 24 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/ravendole.png)
endforeach()
foreach(f ${expected})
    if(NOT EXISTS "${PREFIX}/${f}")
        message(FATAL_ERROR "missing after install: ${f}")
    endif()
endforeach()
execute_process(COMMAND test -x "${PREFIX}/bin/ravendole" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "bin/ravendole is not executable")
endif()

# The menu entry starts the executable by the name it is installed under, with the icon's name.
file(STRINGS "${PREFIX}/share/applications/ravendole.desktop" exec REGEX "^Exec=")
file(STRINGS "${PREFIX}/share/applications/ravendole.desktop" icon REGEX "^Icon=")
if(NOT exec STREQUAL "Exec=ravendole" OR NOT icon STREQUAL "Icon=ravendole")
    message(FATAL_ERROR "menu entry: ${exec} ${icon}")
endif()
find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
    execute_process(COMMAND ${VALIDATE} "${PREFIX}/share/applications/ravendole.desktop"
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "desktop-file-validate refused the menu entry")
    endif()
endif()
file(REMOVE_RECURSE "${PREFIX}")
