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
  SEES korvel_program korvel_platform
  EXPECT "platform/linux/linux_platform.h is the real backend \\(korvel_linux\\), which layer_probe")
korvel_layer_probe(program_includes_the_simulated_backend platform/sim/sim_platform.h
  SEES korvel_program korvel_platform
  EXPECT "platform/sim/sim_platform.h is the simulated backend \\(korvel_sim\\)")
korvel_layer_probe(program_includes_the_backend_interface platform/backend.h
  SEES korvel_program korvel_platform
  EXPECT "platform/backend.h is the backends' side of the platform layer")
korvel_layer_probe(program_includes_the_settings_file platform/settings/korvel_conf.h
  SEES korvel_program korvel_platform
  EXPECT "platform/settings/korvel_conf.h is the settings file korvel.conf \\(korvel_settings\\)")
korvel_layer_probe(line_includes_a_backend platform/sim/sim_platform.h
  SEES korvel_line korvel_platform korvel_device_api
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

# The program's and the shared layer's writable state is each one record
# that one reset renews.
add_test(NAME layers.records
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/records.sh
          $<TARGET_FILE:korvel_program> programState $<TARGET_FILE:korvel_platform> platformState)
set_tests_properties(layers.records PROPERTIES LABELS layers)
