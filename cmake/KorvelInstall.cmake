# Where `cmake --install` puts the program, and the Debian package that
# `cpack -G DEB` makes of the same files.
#
#   bin/korvel, bin/korvel-sim
#   share/man/man1/korvel.1.gz, korvel-sim.1.gz; share/man/man5/tolvern.cfg.5.gz, korvel.conf.5.gz
#   share/doc/korvel/  README.md, CONTRIBUTING.md, copyright (the licence), changelog.gz, docs/, examples/
#   lib/systemd/system/korvel.service, korvel@.service   the units, naming this install's korvel
#   lib/sysusers.d/korvel.conf                           the user korvel, in the group dialout
#   etc/korvel/korvel.conf   every setting commented out at its default; /etc/korvel under the
#                            prefix /usr (the package), and never written over once there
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
# Nor do they keep the compiler's notes of its version (.comment), which
# only make the bytes differ between builds of the same source.
install(CODE "set(korvel_objcopy \"${CMAKE_OBJCOPY}\")
  set(korvel_bindir \"${CMAKE_INSTALL_BINDIR}\")")
install(CODE [[
  foreach(program korvel korvel-sim)
    set(file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${korvel_bindir}/${program}")
    execute_process(COMMAND "${korvel_objcopy}" --remove-section=.comment "${file}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "objcopy could not take the .comment section out of ${file}")
    endif()
  endforeach()
]])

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
# The package's changelog, compressed as its manual pages are.
set(KORVEL_CHANGELOG ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/changelog)
if(GZIP_PROGRAM)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"" ${GZIP_PROGRAM} ${KORVEL_CHANGELOG} ${compressed}
    DEPENDS ${KORVEL_CHANGELOG}
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(korvel_changelog ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${KORVEL_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
file(GLOB KORVEL_DOCS CONFIGURE_DEPENDS docs/*.md)
install(FILES ${KORVEL_DOCS} docs/example.cfg docs/korvel.conf docs/demo-line.scn DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
file(GLOB KORVEL_SCREENS CONFIGURE_DEPENDS docs/screens/*.svg docs/screens/*.png)
install(FILES ${KORVEL_SCREENS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs/screens)
file(GLOB KORVEL_EXAMPLE_SCRIPTS CONFIGURE_DEPENDS examples/*.sh)
file(GLOB KORVEL_EXAMPLES CONFIGURE_DEPENDS examples/*)
if(KORVEL_EXAMPLE_SCRIPTS)
  list(REMOVE_ITEM KORVEL_EXAMPLES ${KORVEL_EXAMPLE_SCRIPTS})
endif()
install(FILES ${KORVEL_EXAMPLES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(PROGRAMS ${KORVEL_EXAMPLE_SCRIPTS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The service: the units of examples/, the user, and the settings file.
#
# The settings file is docs/korvel.conf with each setting commented out, so
# that the one file documents both and the installed one changes nothing
# until a setting is taken out of its comment.
set(KORVEL_CONFFILE ${CMAKE_CURRENT_BINARY_DIR}/etc/korvel.conf)
add_custom_command(OUTPUT ${KORVEL_CONFFILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/etc
  COMMAND sh -c "sed -E 's/^([A-Za-z0-9_-]+[[:space:]]*=)/#\\1/' \"$0\" > \"$1.tmp\" && mv \"$1.tmp\" \"$1\""
    ${CMAKE_CURRENT_SOURCE_DIR}/docs/korvel.conf ${KORVEL_CONFFILE}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/korvel.conf
  COMMENT "The installed korvel.conf, every setting commented out"
  VERBATIM)
add_custom_target(korvel_conffile ALL DEPENDS ${KORVEL_CONFFILE})

# Where they go, and what the units name, follows the prefix of the install
# itself (/usr for the package, whatever --prefix says otherwise), so it is
# worked out when installing: the settings under /etc for the prefix /usr and
# under PREFIX/etc for any other; the units and the user under PREFIX/lib,
# where systemd looks for /usr and /usr/local. A settings file already there
# was perhaps edited, and is kept.
install(CODE "set(korvel_units \"${CMAKE_CURRENT_SOURCE_DIR}/examples/korvel.service;${CMAKE_CURRENT_SOURCE_DIR}/examples/korvel@.service\")
  set(korvel_sysusers \"${CMAKE_CURRENT_SOURCE_DIR}/examples/korvel.sysusers\")
  set(korvel_conffile \"${KORVEL_CONFFILE}\")
  set(korvel_staging \"${CMAKE_CURRENT_BINARY_DIR}/units-installed\")")
install(CODE [[
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(etc /etc)
  else()
    set(etc "${CMAKE_INSTALL_PREFIX}/etc")
  endif()
  set(units)
  foreach(unit IN LISTS korvel_units)
    file(READ "${unit}" text)
    string(REPLACE "/usr/local/bin/korvel" "${CMAKE_INSTALL_PREFIX}/${korvel_bindir}/korvel" text "${text}")
    string(REPLACE "/etc/korvel/" "${etc}/korvel/" text "${text}")
    get_filename_component(name "${unit}" NAME)
    file(WRITE "${korvel_staging}/${name}" "${text}")
    list(APPEND units "${korvel_staging}/${name}")
  endforeach()
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system" TYPE FILE FILES ${units})
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/sysusers.d" TYPE FILE
    RENAME korvel.conf FILES "${korvel_sysusers}")
  set(conf "$ENV{DESTDIR}${etc}/korvel/korvel.conf")
  file(READ "${korvel_conffile}" new)
  set(old)
  if(EXISTS "${conf}")
    file(READ "${conf}" old)
  endif()
  if(EXISTS "${conf}" AND NOT old STREQUAL new)
    message(STATUS "Kept: ${conf}, changed since it was installed (docs/korvel.conf has the defaults)")
  else()
    file(INSTALL DESTINATION "${etc}/korvel" TYPE FILE FILES "${korvel_conffile}")
  endif()
]])

# The Debian package: the installed files under /usr, its version the one
# --version prints, and its Depends computed by dpkg-shlibdeps from the
# libraries the binaries link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The maintainer is the one who signed the changelog's newest entry.
file(STRINGS ${KORVEL_CHANGELOG} KORVEL_MAINTAINER REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- (.*>)  .*$" "\\1" KORVEL_MAINTAINER "${KORVEL_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "The Ringwarden authors")
set(CPACK_PACKAGE_CONTACT "${KORVEL_MAINTAINER}")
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

The package has korvel.service, which runs korvel unattended with no
terminal as the user korvel, korvel@.service for one process per modem
when there are several lines, and /etc/korvel/korvel.conf.

korvel-sim runs the same program on a simulated modem and telephone line
in virtual time, and shows what a configuration would do over a week.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beside the libraries: systemd-sysusers, which makes the user.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "systemd | systemd-standalone-sysusers | systemd-sysusers")
# The example systemd unit runs korvel inside tmux.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS tmux)
# The conffile and the maintainer scripts: the user made on installing, the
# services stopped on removing, their state removed on purging.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/conffiles ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/postinst
  ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/prerm ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
