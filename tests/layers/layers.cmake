# Checks of the layers (cmake/KorvelLayers.cmake).
#
# A file that includes a header of a layer its target does not link fails
# to compile: each probe is one such file, built on demand as an object of a
# target that sees what its layer sees, and must fail with the stand-in's
# message. The probes share the build tree, so they run one at a time.
function(korvel_layer_probe name header)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "EXPECT" "SEES")
  set(source ${PROJECT_BINARY_DIR}/layer-probes/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n" @ONLY)
  add_library(layer_probe_${name} OBJECT EXCLUDE_FROM_ALL ${source})
  target_include_directories(layer_probe_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  korvel_confine(layer_probe_${name} ${arg_SEES})
  add_test(NAME layers.${name}
    COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target layer_probe_${name})
  set_tests_properties(layers.${name} PROPERTIES
    PASS_REGULAR_EXPRESSION "${arg_EXPECT}" RESOURCE_LOCK korvel_build_tree LABELS layers)
endfunction()

korvel_layer_probe(program_includes_the_real_backend platform/linux/linux_platform.h
  SEES ${KORVEL_PROGRAM_LAYERS} korvel_base korvel_platform
  EXPECT "platform/linux/linux_platform.h is the real backend \\(korvel_linux\\), which layer_probe")
korvel_layer_probe(program_includes_the_simulated_backend platform/sim/sim_platform.h
  SEES ${KORVEL_PROGRAM_LAYERS} korvel_base korvel_platform
  EXPECT "platform/sim/sim_platform.h is the simulated backend \\(korvel_sim\\)")
korvel_layer_probe(program_includes_the_backend_interface platform/backend.h
  SEES ${KORVEL_PROGRAM_LAYERS} korvel_base korvel_platform
  EXPECT "platform/backend.h is the backends' side of the platform layer")
korvel_layer_probe(program_includes_the_settings_file platform/settings/korvel_conf.h
  SEES ${KORVEL_PROGRAM_LAYERS} korvel_base korvel_platform
  EXPECT "platform/settings/korvel_conf.h is the settings file korvel.conf \\(korvel_settings\\)")
# The program does not know MQTT exists: it tells the platform, and only the
# backends know the broker's messages.
korvel_layer_probe(program_includes_the_broker_messages platform/mqtt/mqtt_feed.h
  SEES ${KORVEL_PROGRAM_LAYERS} korvel_base korvel_platform
  EXPECT "platform/mqtt/mqtt_feed.h is the broker's messages \\(korvel_mqtt\\)")
# Nor does it know the call history: it tells the platform of its calls.
korvel_layer_probe(program_includes_the_call_history platform/history/call_assembly.h
  SEES ${KORVEL_PROGRAM_LAYERS} korvel_base korvel_platform
  EXPECT "platform/history/call_assembly.h is the call history \\(korvel_history\\)")
# Nor the feed and its outlets: they stand below the backends, which alone
# hand them the call service's events.
korvel_layer_probe(program_includes_the_feed platform/feed/feed.h
  SEES ${KORVEL_PROGRAM_LAYERS} korvel_base korvel_platform
  EXPECT "platform/feed/feed.h is the feed of a call's events \\(korvel_feed\\)")
korvel_layer_probe(program_includes_an_outlet platform/call_command/call_command.h
  SEES ${KORVEL_PROGRAM_LAYERS} korvel_base korvel_platform
  EXPECT "platform/call_command/call_command.h is the call command \\(korvel_call_command\\)")
# The feed knows no outlet, and an outlet neither another outlet nor a
# backend: each is a folder that stands on the feed alone.
korvel_layer_probe(feed_includes_an_outlet platform/mqtt/mqtt_feed.h
  SEES korvel_feed korvel_platform korvel_base korvel_backend_api korvel_device_api
  EXPECT "platform/mqtt/mqtt_feed.h is the broker's messages \\(korvel_mqtt\\), which layer_probe_feed_includes")
get_property(call_command_sees TARGET korvel_call_command PROPERTY KORVEL_SEES)
korvel_layer_probe(outlet_includes_another_outlet platform/mqtt/mqtt_feed.h
  SEES ${call_command_sees}
  EXPECT "platform/mqtt/mqtt_feed.h is the broker's messages \\(korvel_mqtt\\), which layer_probe_outlet_includes")
get_property(mqtt_sees TARGET korvel_mqtt PROPERTY KORVEL_SEES)
korvel_layer_probe(outlet_includes_a_backend platform/sim/sim_platform.h
  SEES ${mqtt_sees}
  EXPECT "platform/sim/sim_platform.h is the simulated backend \\(korvel_sim\\), which layer_probe_outlet_includes")
# The broker's link (libmosquitto) is the real machine's alone: the
# simulated backend, and with it korvel-sim, never reaches it.
get_property(sim_sees TARGET korvel_sim PROPERTY KORVEL_SEES)
korvel_layer_probe(simulated_backend_includes_the_broker_link platform/mqtt/mqtt_link.h
  SEES ${sim_sees}
  EXPECT "platform/mqtt/mqtt_link.h is the broker's link \\(korvel_mqtt_real\\)")
# Nor the history's database (libsqlite3).
korvel_layer_probe(simulated_backend_includes_the_history_database platform/history/history_database.h
  SEES ${sim_sees}
  EXPECT "platform/history/history_database.h is the history's database \\(korvel_history_real\\)")
# Every program layer, from the bottom one up, includes a header of the
# layer above it.
set(lower "")
foreach(layer ${KORVEL_PROGRAM_LAYERS})
  if(lower)
    get_property(headers TARGET ${layer} PROPERTY KORVEL_HEADERS)
    list(GET headers 0 header)
    get_property(what TARGET ${layer} PROPERTY KORVEL_WHAT)
    get_property(sees TARGET ${lower} PROPERTY KORVEL_SEES)
    string(REPLACE korvel_ "" from ${lower})
    string(REPLACE korvel_ "" to ${layer})
    korvel_layer_probe(${from}_includes_${to} ${header} SEES ${sees}
      EXPECT "${header} is ${what} \\(${layer}\\), which layer_probe_${from}_includes_${to} does not link")
  endif()
  set(lower ${layer})
endforeach()
# The program reaches a COM port only through the DOS-model API.
korvel_layer_probe(program_includes_the_device_interface base/comport.h
  SEES ${KORVEL_PROGRAM_LAYERS} korvel_base korvel_platform
  EXPECT "base/comport.h is the COM-port device interface \\(korvel_device_api\\)")
# Below the program: base/ < line/ < the platform and its backends.
korvel_layer_probe(base_includes_the_line line/sim_modem.h
  SEES korvel_base
  EXPECT "line/sim_modem.h is the simulated line \\(korvel_line\\), which layer_probe_base_includes_the_line")
korvel_layer_probe(line_includes_the_platform platform/dos.h
  SEES korvel_line korvel_base korvel_device_api
  EXPECT "platform/dos.h is the DOS-model API \\(korvel_platform\\), which layer_probe_line_includes_the_platform")
korvel_layer_probe(line_includes_a_backend platform/sim/sim_platform.h
  SEES korvel_line korvel_base korvel_device_api
  EXPECT "platform/sim/sim_platform.h is the simulated backend \\(korvel_sim\\)")
korvel_layer_probe(real_backend_includes_the_scenario_runner scenario/runner.h
  SEES ${KORVEL_LINUX_LINKS} korvel_linux
  EXPECT "scenario/runner.h is the scenario runner \\(korvel_scenario\\)")

# What each binary is made of: korvel has no scenario runner and no
# simulated backend in it, korvel-sim neither the terminal library nor the
# serial-port library.
add_test(NAME layers.binaries
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/binaries.sh $<TARGET_FILE:korvel> $<TARGET_FILE:korvel-sim>
          ${PROJECT_SOURCE_DIR})
set_tests_properties(layers.binaries PROPERTIES LABELS layers)

# Each program layer's writable state is the one record of its folder, and
# the shared platform layer's is platformState; a layer with no state, and
# base/, keep none at all ("-").
add_test(NAME layers.records
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/records.sh
          $<TARGET_FILE:korvel_text> -
          $<TARGET_FILE:korvel_clock> -
          $<TARGET_FILE:korvel_ui> uiRecord
          $<TARGET_FILE:korvel_config> configRecord
          $<TARGET_FILE:korvel_modem> -
          $<TARGET_FILE:korvel_screening> -
          $<TARGET_FILE:korvel_monitor> monitorRecord
          $<TARGET_FILE:korvel_setup> -
          $<TARGET_FILE:korvel_shell> shellRecord
          $<TARGET_FILE:korvel_platform> platformState
          $<TARGET_FILE:korvel_feed> -
          $<TARGET_FILE:korvel_base> -)
set_tests_properties(layers.records PROPERTIES LABELS layers)
