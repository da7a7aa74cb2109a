# olm_add_resources(TARGET FILE.rc [NAME name] [INCLUDES dir...] [DEFINES NAME=VALUE...])
#
# Compiles the resource file with olmrc at build time into a C++ source with
# constant tables and adds it to TARGET, which must link platform_gui. The program's resources are then
# found by id through platform/gui/core/resource.h (module 0). Included files and
# files named by RESOURCE statements are tracked, so changing them rebuilds.
#
# NAME (default: the file's base name) names the module; the generated source
# defines `extern "C" const gui::ResourceModule* olm_resources_<name>()`. When
# TARGET is a static library, its consumers are linked with that symbol
# forced in, so the tables (and their registration) are never dropped.
function(olm_add_resources target rcfile)
  cmake_parse_arguments(ARG "" "NAME" "INCLUDES;DEFINES" ${ARGN})
  get_filename_component(rc_abs ${rcfile} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(rc_base ${rc_abs} NAME_WE)
  if(ARG_NAME)
    set(module ${ARG_NAME})
  else()
    string(MAKE_C_IDENTIFIER ${rc_base} module)
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/olmrc/${module}_resources.cpp)
  set(dep ${CMAKE_CURRENT_BINARY_DIR}/olmrc/${module}_resources.d)
  set(args --name ${module} -o ${out} -d ${dep} -I ${PROJECT_SOURCE_DIR})
  foreach(dir IN LISTS ARG_INCLUDES)
    get_filename_component(dir_abs ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND args -I ${dir_abs})
  endforeach()
  foreach(def IN LISTS ARG_DEFINES)
    list(APPEND args -D ${def})
  endforeach()
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/olmrc)
  add_custom_command(
    OUTPUT ${out}
    COMMAND olmrc ${args} ${rc_abs}
    DEPENDS olmrc ${rc_abs}
    DEPFILE ${dep}
    COMMENT "Compiling resources ${rcfile}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  # The tables need platform/gui/core/resource.h; the target links platform_gui
  # itself (as every window program does), with whichever
  # target_link_libraries signature it uses.
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "STATIC_LIBRARY")
    target_link_options(${target} INTERFACE "LINKER:--undefined=olm_resources_${module}")
  endif()
endfunction()
