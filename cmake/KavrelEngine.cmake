# The engine's layers, as the build enforces them.
#
# Each area of engine/src is an object library that sees the public headers
# of its own area and of the areas below it, and nothing else: a source that
# includes a header of a higher area fails to compile ("No such file").
# Every area has an include root of its own in the build tree,
# <build>/engine/layers/<area>/kavrel/<area>, a link to
# engine/include/kavrel/<area>; its private headers (engine/src/<area>) are
# reachable only from the area itself, as "<area>/name.h".
#
#   platform                          Linux stand-ins for platform services
#   util, types                       on platform
#   core                              on util, types
#   model                             on core
#   conn                              on model
#   stdfunc, server                   on conn
#   client, datamove                  on stdfunc
#   calltools                         on client
#
# The list below is the rule: an area names the areas directly below it and
# sees them and everything under them.
set(KAVREL_ENGINE_LAYERS
  "platform:"
  "util:platform"
  "types:platform"
  "core:util,types"
  "model:core"
  "conn:model"
  "stdfunc:conn"
  "server:conn"
  "client:stdfunc"
  "datamove:stdfunc"
  "calltools:client")

# Where a higher area registers itself with a lower one (a routine the lower
# one calls), the registering file defines one of these symbols. A program
# that links the archive keeps those files even when it names nothing in
# them, so the engine behaves the same however little of it a program uses.
set(KAVREL_ENGINE_REGISTRATIONS
  kavrel_registers_engine_raiser        # core/exceptions.cpp
  kavrel_registers_library_level        # core/loader.cpp
  kavrel_registers_structure_cache      # conn/structure_cache.cpp
  kavrel_registers_interface_reader)    # stdfunc/std_functions.cpp

set(_kavrel_engine_root ${CMAKE_SOURCE_DIR}/engine)
set(_kavrel_layers_dir ${CMAKE_BINARY_DIR}/engine/layers)

# The include roots (links into the source tree) and one interface target
# per area that carries them; both engines of a build share them.
function(_kavrel_engine_include_roots)
  if(TARGET kavrel_layer_rfcapi)
    return()
  endif()
  # The RFC library's C interface, below every area.
  file(MAKE_DIRECTORY ${_kavrel_layers_dir}/rfcapi/kavrel)
  file(CREATE_LINK ${_kavrel_engine_root}/include/kavrel/rfc_api.h
       ${_kavrel_layers_dir}/rfcapi/kavrel/rfc_api.h SYMBOLIC)
  add_library(kavrel_layer_rfcapi INTERFACE)
  target_include_directories(kavrel_layer_rfcapi INTERFACE ${_kavrel_layers_dir}/rfcapi)
  foreach(_entry IN LISTS KAVREL_ENGINE_LAYERS)
    string(REPLACE ":" ";" _entry "${_entry}")
    list(GET _entry 0 _area)
    file(MAKE_DIRECTORY ${_kavrel_layers_dir}/${_area}/kavrel ${_kavrel_layers_dir}/${_area}-src)
    file(CREATE_LINK ${_kavrel_engine_root}/include/kavrel/${_area}
         ${_kavrel_layers_dir}/${_area}/kavrel/${_area} SYMBOLIC)
    file(CREATE_LINK ${_kavrel_engine_root}/src/${_area}
         ${_kavrel_layers_dir}/${_area}-src/${_area} SYMBOLIC)
  endforeach()
endfunction()

# kavrel_add_engine(<name> [DEFINITIONS <definitions...>])
#
# Builds the engine once from engine/src: one object library per area,
# <name>_<area>, linking only the areas below it; and <name>, the static
# archive of all of them. The target property KAVREL_ENGINE_OBJECTS of <name>
# lists the object files, so that a shared library can carry the engine
# itself (exactly once). DEFINITIONS are compile definitions of every
# source of this engine and of its users (a second engine from the same
# sources under other definitions is one more call).
function(kavrel_add_engine name)
  cmake_parse_arguments(ARG "" "" "DEFINITIONS" ${ARGN})
  _kavrel_engine_include_roots()
  find_package(Threads REQUIRED)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)

  set(_objects)
  set(_areas)
  foreach(_entry IN LISTS KAVREL_ENGINE_LAYERS)
    string(REPLACE ":" ";" _entry "${_entry}")
    list(GET _entry 0 _area)
    list(LENGTH _entry _n)
    set(_below)
    if(_n GREATER 1)
      list(GET _entry 1 _below)
      string(REPLACE "," ";" _below "${_below}")
    endif()
    file(GLOB _src CONFIGURE_DEPENDS ${_kavrel_engine_root}/src/${_area}/*.cpp)
    if(NOT _src)
      message(FATAL_ERROR "Engine area '${_area}' has no sources under engine/src/${_area}")
    endif()
    set(_target ${name}_${_area})
    add_library(${_target} OBJECT ${_src})
    target_include_directories(${_target}
      PUBLIC ${_kavrel_layers_dir}/${_area}
      PRIVATE ${_kavrel_layers_dir}/${_area}-src)
    target_compile_options(${_target} PRIVATE ${KAVREL_WARNINGS})
    target_compile_definitions(${_target} PUBLIC ${ARG_DEFINITIONS})
    target_link_libraries(${_target} PUBLIC kavrel_layer_rfcapi OpenSSL::Crypto)
    foreach(_lower IN LISTS _below)
      if(NOT TARGET ${name}_${_lower})
        message(FATAL_ERROR "Engine area '${_area}' is listed before '${_lower}', which it builds on")
      endif()
      target_link_libraries(${_target} PUBLIC ${name}_${_lower})
    endforeach()
    list(APPEND _objects $<TARGET_OBJECTS:${_target}>)
    list(APPEND _areas ${_target})
  endforeach()

  # Every folder under src/ must be an area of the list, so that a new
  # folder is placed in the layers rather than built outside them.
  file(GLOB _dirs LIST_DIRECTORIES true ${_kavrel_engine_root}/src/*)
  foreach(_dir IN LISTS _dirs)
    get_filename_component(_folder ${_dir} NAME)
    if(IS_DIRECTORY ${_dir} AND NOT TARGET ${name}_${_folder})
      message(FATAL_ERROR "engine/src/${_folder} is not among the engine's layers (cmake/KavrelEngine.cmake)")
    endif()
  endforeach()

  add_library(${name} STATIC ${_objects})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${_kavrel_engine_root}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_definitions(${name} PUBLIC ${ARG_DEFINITIONS})
  # The public headers are C++20 (defaulted comparisons): a program built
  # against the installed package is compiled as one.
  target_compile_features(${name} PUBLIC cxx_std_20)
  target_link_libraries(${name} PUBLIC Threads::Threads ${CMAKE_DL_LIBS} OpenSSL::Crypto)
  foreach(_symbol IN LISTS KAVREL_ENGINE_REGISTRATIONS)
    target_link_options(${name} INTERFACE "LINKER:--undefined=${_symbol}")
  endforeach()
  set_target_properties(${name} PROPERTIES
    KAVREL_ENGINE_OBJECTS "${_objects}"
    KAVREL_ENGINE_AREAS "${_areas}")
  set_property(GLOBAL APPEND PROPERTY KAVREL_ENGINES ${name})
endfunction()

# The wall between the engine and the Qt layers, checked once every folder
# of the build is read: no area of any engine may link Qt or see Qt's
# headers, and no engine source or header may include one.
function(kavrel_check_engines_without_qt)
  get_property(_engines GLOBAL PROPERTY KAVREL_ENGINES)
  foreach(_engine IN LISTS _engines)
    get_target_property(_areas ${_engine} KAVREL_ENGINE_AREAS)
    foreach(_target IN LISTS _engine _areas)
      set(_seen)
      _kavrel_find_qt(${_target} ${_target} _seen)
    endforeach()
  endforeach()
  file(GLOB_RECURSE _files ${_kavrel_engine_root}/src/*.cpp ${_kavrel_engine_root}/src/*.h
       ${_kavrel_engine_root}/include/*.h)
  foreach(_file IN LISTS _files)
    file(STRINGS ${_file} _hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z]|qt)")
    if(_hits)
      list(GET _hits 0 _hit)
      file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_file})
      message(FATAL_ERROR "The engine must not include Qt: ${_rel}: ${_hit}")
    endif()
  endforeach()
endfunction()

function(_kavrel_find_qt area target seen_var)
  if(target IN_LIST ${seen_var})
    return()
  endif()
  list(APPEND ${seen_var} ${target})
  set(${seen_var} "${${seen_var}}" PARENT_SCOPE)
  if(target MATCHES "^Qt")
    message(FATAL_ERROR "Engine area ${area} must not link Qt (found ${target})")
  endif()
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(_type ${target} TYPE)
  set(_props INTERFACE_LINK_LIBRARIES INTERFACE_INCLUDE_DIRECTORIES)
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    list(APPEND _props LINK_LIBRARIES INCLUDE_DIRECTORIES)
  endif()
  foreach(_prop IN LISTS _props)
    get_target_property(_values ${target} ${_prop})
    if(NOT _values)
      continue()
    endif()
    foreach(_value IN LISTS _values)
      if(_prop MATCHES "INCLUDE")
        if(_value MATCHES "[/\\\\][Qq]t[0-9]*[/\\\\]|[/\\\\][Qq]t[0-9]*$|[/\\\\]Qt[A-Z]")
          message(FATAL_ERROR "Engine area ${area} must not see Qt's headers (${target}: ${_value})")
        endif()
      else()
        # Generator expressions such as $<LINK_ONLY:...> wrap a name.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _value "${_value}")
        if(_value MATCHES "(^|[:/])Qt[0-9]*(::|[A-Z]|$)|libQt")
          message(FATAL_ERROR "Engine area ${area} must not link Qt (${target} links ${_value})")
        endif()
        if(TARGET ${_value})
          _kavrel_find_qt(${area} ${_value} ${seen_var})
          set(${seen_var} "${${seen_var}}" PARENT_SCOPE)
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()
