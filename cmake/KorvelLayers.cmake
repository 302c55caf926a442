# The layers of the build. Each layer is a library (or, for headers alone,
# an interface library) linked PRIVATE to what uses it, and owns the headers
# of its folders. A target may include the headers of its own layer and of
# the layers it links, and no others: for every other layer's header it gets
# a stand-in, found before the real one, that stops the compile with a line
# saying why. The stand-ins are written at configure time from the folders
# themselves, so a new header is covered as soon as it exists.

set_property(GLOBAL PROPERTY KORVEL_LAYERS "")

# korvel_layer(NAME [INTERFACE] WHAT "what it is" HEADERS glob... [SOURCES file...] [LINKS target...])
function(korvel_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "INTERFACE" "WHAT" "HEADERS;SOURCES;LINKS")
  if(arg_INTERFACE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
  else()
    add_library(${name} STATIC ${arg_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${arg_LINKS})
  endif()
  file(GLOB headers RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${arg_HEADERS})
  set_property(TARGET ${name} PROPERTY KORVEL_HEADERS ${headers})
  set_property(TARGET ${name} PROPERTY KORVEL_WHAT "${arg_WHAT}")
  set_property(GLOBAL APPEND PROPERTY KORVEL_LAYERS ${name})
  if(NOT arg_INTERFACE)
    korvel_confine(${name} ${name} ${arg_LINKS})
  endif()
endfunction()

# korvel_confine(TARGET LAYER...): TARGET sees the headers of these layers
# only. Layers declared later are covered too, by korvel_confine_all.
function(korvel_confine target)
  set_property(TARGET ${target} PROPERTY KORVEL_SEES ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KORVEL_CONFINED ${target})
endfunction()

# Writes the stand-ins of every confined target; call once all layers exist.
function(korvel_confine_all)
  get_property(layers GLOBAL PROPERTY KORVEL_LAYERS)
  get_property(targets GLOBAL PROPERTY KORVEL_CONFINED)
  foreach(target ${targets})
    get_property(sees TARGET ${target} PROPERTY KORVEL_SEES)
    set(dir ${PROJECT_BINARY_DIR}/layer-stand-ins/${target})
    set(wanted "")
    foreach(layer ${layers})
      if(layer IN_LIST sees)
        continue()
      endif()
      get_property(headers TARGET ${layer} PROPERTY KORVEL_HEADERS)
      get_property(what TARGET ${layer} PROPERTY KORVEL_WHAT)
      foreach(header ${headers})
        list(APPEND wanted ${header})
        # Written only when changed, so that configuring again rebuilds nothing.
        file(CONFIGURE OUTPUT ${dir}/${header} CONTENT
          "#error \"${header} is ${what} (${layer}), which ${target} does not link: a layer includes only the layers it links\"\n" @ONLY)
      endforeach()
    endforeach()
    # A stand-in left from an earlier configuration would hide a header the target may now see.
    file(GLOB_RECURSE existing RELATIVE ${dir} ${dir}/*)
    foreach(header ${existing})
      if(NOT header IN_LIST wanted)
        file(REMOVE ${dir}/${header})
      endif()
    endforeach()
    target_include_directories(${target} BEFORE PRIVATE ${dir})
  endforeach()
endfunction()
