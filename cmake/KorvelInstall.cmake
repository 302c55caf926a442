# Where `cmake --install` puts the program, and the Debian package that
# `cpack -G DEB` makes of the same files.
#
#   bin/korvel, bin/korvel-sim
#   share/man/man1/korvel.1.gz, korvel-sim.1.gz; share/man/man5/tolvern.cfg.5.gz, korvel.conf.5.gz
#   share/doc/korvel/  README.md, CONTRIBUTING.md, copyright (the licence), docs/, examples/
#
# The tests, the benchmarks, korvel-cadence-table and the build helpers are
# not installed. Included after the manual pages are defined (KORVEL_MAN_PAGES).
include(GNUInstallDirs)

# Directories made by the install are readable by all, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The binaries are installed stripped, as the Debian package has them, by a
# plain `cmake --install` too (not only with --strip).
install(CODE "set(CMAKE_INSTALL_DO_STRIP ON)")
install(TARGETS korvel korvel-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages are installed compressed, each under its section; -n keeps
# the name and time out of the archive, so the same page gives the same bytes.
find_program(GZIP_PROGRAM gzip)
set(KORVEL_INSTALLED_MAN_PAGES)
foreach(page ${KORVEL_MAN_PAGES})
  get_filename_component(folder ${page} DIRECTORY)
  get_filename_component(folder ${folder} NAME)          # man1
  get_filename_component(name ${page} NAME)              # korvel.1
  if(GZIP_PROGRAM)
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/man-installed/${folder}/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man-installed/${folder}
      COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"" ${GZIP_PROGRAM} ${page} ${compressed}
      DEPENDS ${page}
      COMMENT "Compressing the manual page ${name}"
      VERBATIM)
    list(APPEND KORVEL_INSTALLED_MAN_PAGES ${compressed})
    install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/${folder})
  else()
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/${folder})
  endif()
endforeach()
if(KORVEL_INSTALLED_MAN_PAGES)
  add_custom_target(korvel_man_installed ALL DEPENDS ${KORVEL_INSTALLED_MAN_PAGES})
  # The pages it compresses are korvel_man's outputs. Made first by that
  # target, they are up to date here; without the order, make would run
  # their rule in both targets at once (Makefile generators copy a custom
  # command's rule into every target that depends on its output).
  add_dependencies(korvel_man_installed korvel_man)
elseif(NOT KORVEL_MAN_PAGES)
  message(STATUS "scdoc is not installed: the install and the package have no manual pages")
endif()

# The documentation keeps the source's layout, so the README's links work.
install(FILES README.md CONTRIBUTING.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
file(GLOB KORVEL_DOCS CONFIGURE_DEPENDS docs/*.md)
install(FILES ${KORVEL_DOCS} docs/example.cfg docs/korvel.conf docs/demo-line.scn DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
file(GLOB KORVEL_SCREENS CONFIGURE_DEPENDS docs/screens/*.svg)
install(FILES ${KORVEL_SCREENS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs/screens)
file(GLOB KORVEL_EXAMPLE_SCRIPTS CONFIGURE_DEPENDS examples/*.sh)
file(GLOB KORVEL_EXAMPLES CONFIGURE_DEPENDS examples/*)
if(KORVEL_EXAMPLE_SCRIPTS)
  list(REMOVE_ITEM KORVEL_EXAMPLES ${KORVEL_EXAMPLE_SCRIPTS})
endif()
install(FILES ${KORVEL_EXAMPLES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(PROGRAMS ${KORVEL_EXAMPLE_SCRIPTS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Debian package: the installed files under /usr, its version the one
# --version prints, and its Depends computed by dpkg-shlibdeps from the
# libraries the binaries link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Ringwarden authors")
set(CPACK_PACKAGE_CONTACT "The Ringwarden authors")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "unattended assistant for a telephone line on a Hayes modem")
# The long description: lines of at most 72 columns, a blank line between paragraphs.
set(CPACK_PACKAGE_DESCRIPTION "Ringwarden (korvel) watches one telephone line through a
Hayes-compatible modem on a serial port. It times the ring bursts of
each call and tells the distinctive-ring cadences LL, SS and SL apart,
logs calls, switches call forwarding on a weekly schedule, notifies the
owner by dialling out, answers, beeps and hangs up during set hours,
places wake-up calls, and ends with an exit code a shell script can act
on. It has an 80x25 text-mode interface with menus, push-buttons and the
mouse.

korvel-sim runs the same program on a simulated modem and telephone line
in virtual time, and shows what a configuration would do over a week.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Ringwarden authors")
set(CPACK_DEBIAN_PACKAGE_SECTION comms)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The example systemd unit runs korvel inside tmux.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS tmux)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
