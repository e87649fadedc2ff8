# cmake --install BUILD --prefix P: the program to P/bin, its resources to P/share/pallomex (where
# the program looks for them, see src/util/ResourceLocator.h), a desktop entry, the systemd user
# unit of the program without a screen (P/lib/systemd/user/pallomex.service), the icon and the
# man page. cpack -G DEB packs the same into a Debian package.

if(NOT TARGET pallomex)
    return()
endif()

set(PALLOMEX_DATA ${CMAKE_INSTALL_DATADIR}/pallomex)

install(TARGETS pallomex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES res/pallomex.png res/pads.svg res/starter.xml DESTINATION ${PALLOMEX_DATA}/res)

# The font goes with the program: the copy scripts/install-deps placed in fonts/, else the
# system's. Without either the installed program falls back to the system's FreeSans at run time.
find_file(PALLOMEX_FONT_FILE FreeSans.ttf
    PATHS ${PROJECT_SOURCE_DIR}/fonts /usr/share/fonts/truetype/freefont NO_DEFAULT_PATH)
if(PALLOMEX_FONT_FILE)
    install(FILES ${PALLOMEX_FONT_FILE} DESTINATION ${PALLOMEX_DATA}/fonts)
else()
    message(WARNING "FreeSans.ttf not found (scripts/install-deps places it): not installed")
endif()

# The desktop entry names the installed program by its full path, so a launcher finds it in any
# prefix; the prefix is known only at install time (cmake --install --prefix, cpack).
set(PALLOMEX_DESKTOP_IN ${PROJECT_SOURCE_DIR}/res/pallomex.desktop.in)
set(PALLOMEX_DESKTOP ${PROJECT_BINARY_DIR}/install/pallomex.desktop)
# The systemd user unit names it the same way; systemd looks in PREFIX/lib/systemd/user/ for the
# prefixes /usr and /usr/local.
set(PALLOMEX_UNIT_IN ${PROJECT_SOURCE_DIR}/res/pallomex.service.in)
set(PALLOMEX_UNIT ${PROJECT_BINARY_DIR}/install/pallomex.service)
install(CODE "
    set(PALLOMEX_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pallomex\")
    if(PALLOMEX_EXEC MATCHES \" \")
        set(PALLOMEX_EXEC \"\\\"\${PALLOMEX_EXEC}\\\"\")
    endif()
    configure_file(\"${PALLOMEX_DESKTOP_IN}\" \"${PALLOMEX_DESKTOP}\" @ONLY)
    configure_file(\"${PALLOMEX_UNIT_IN}\" \"${PALLOMEX_UNIT}\" @ONLY)
")
install(FILES ${PALLOMEX_DESKTOP} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PALLOMEX_UNIT} DESTINATION lib/systemd/user)
install(FILES res/pads.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME pallomex.svg)
install(FILES docs/pallomex.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian package: its dependencies are the run-time packages of scripts/install-deps (the lines
# between "# run" and "# test") and the shared libraries' packages that dpkg-shlibdeps finds.
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/install-deps deps_lines)
set(run_packages "")
set(in_run OFF)
foreach(line ${deps_lines})
    if(line MATCHES "^ *# run")
        set(in_run ON)
    elseif(line MATCHES "^ *(#|\\))")
        set(in_run OFF)
    elseif(in_run)
        string(STRIP "${line}" line)
        string(REGEX REPLACE " +" ";" words "${line}")
        list(APPEND run_packages ${words})
    endif()
endforeach()
list(JOIN run_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

set(CPACK_PACKAGE_NAME pallomex)
set(CPACK_PACKAGE_VENDOR "Chord Pallomex")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Chord instrument for a 16-pad MIDI controller")
set(CPACK_PACKAGE_CONTACT "Chord Pallomex developers <pallomex@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
