# vexomat_add_resources(<target> ENTRIES <entry>... [DEPENDS <target>...])
#
# Makes the OBJECT library <target>: the look-up of Resources.h over a table of the
# given resources, each embedded byte for byte in the read-only segment by the
# assembler's .incbin. The files are read when the program is built, never when it
# runs. Each <entry> is "TYPE|ID|NAME|FILE":
#   TYPE  four characters (letters, digits, space, underscore), e.g. RAWT
#   ID    a decimal id
#   NAME  the resource's name, empty for none
#   FILE  the file holding its bytes, absolute or relative to the calling
#         directory; it may be the output of a custom command, whose target is then
#         named in DEPENDS
# Link the target directly into an executable (objects are not passed on through
# static libraries); an executable links exactly one resource set.
function(vexomat_add_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ENTRIES;DEPENDS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vexomat_add_resources(${target}): unexpected ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_ENTRIES)
    message(FATAL_ERROR "vexomat_add_resources(${target}): no ENTRIES")
  endif()

  string(MAKE_C_IDENTIFIER "vexomat_res_${target}" prefix)
  set(assembly "")
  set(declarations "")
  set(rows "")
  set(files "")
  set(seen "")
  set(index 0)
  foreach(entry IN LISTS arg_ENTRIES)
    string(REPLACE "|" ";" fields "${entry}")
    list(LENGTH fields count)
    if(NOT count EQUAL 4)
      message(FATAL_ERROR "vexomat_add_resources(${target}): \"${entry}\" is not TYPE|ID|NAME|FILE")
    endif()
    list(GET fields 0 type)
    list(GET fields 1 id)
    list(GET fields 2 name)
    list(GET fields 3 file)
    if(NOT type MATCHES "^[A-Za-z0-9 _][A-Za-z0-9 _][A-Za-z0-9 _][A-Za-z0-9 _]$")
      message(FATAL_ERROR "vexomat_add_resources(${target}): bad type code \"${type}\"")
    endif()
    if(NOT id MATCHES "^-?[0-9]+$")
      message(FATAL_ERROR "vexomat_add_resources(${target}): bad id \"${id}\" for ${type}")
    endif()
    if(name MATCHES "[\"\\\\]" OR name MATCHES "[^ -~]")
      message(FATAL_ERROR "vexomat_add_resources(${target}): name \"${name}\" must be plain printable ASCII without quotes or backslashes")
    endif()
    if("${type}|${id}" IN_LIST seen)
      message(FATAL_ERROR "vexomat_add_resources(${target}): ${type} ${id} listed twice")
    endif()
    list(APPEND seen "${type}|${id}")
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(file MATCHES "[\"\\\\]" OR file MATCHES "[^ -~]")
      message(FATAL_ERROR "vexomat_add_resources(${target}): the path ${file} cannot be embedded (quote, backslash or non-ASCII)")
    endif()
    list(APPEND files "${file}")

    set(symbol "${prefix}_${index}")
    string(APPEND assembly
      "\t.balign 16\n"
      "\t.globl ${symbol}_begin, ${symbol}_end\n"
      "\t.hidden ${symbol}_begin, ${symbol}_end\n"
      "${symbol}_begin:\n"
      "\t.incbin \"${file}\"\n"
      "${symbol}_end:\n")
    string(APPEND declarations
      "extern \"C\" __attribute__((visibility(\"hidden\"))) const unsigned char ${symbol}_begin[], ${symbol}_end[];\n")
    if(name STREQUAL "")
      set(name_literal "nullptr")
    else()
      set(name_literal "\"${name}\"")
    endif()
    string(APPEND rows
      "\t{FourCC(\"${type}\"), ${id}, ${name_literal}, ${symbol}_begin, ${symbol}_end},\n")
    math(EXPR index "${index} + 1")
  endforeach()

  set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_table.cpp")
  file(WRITE "${source}.new"
    "// Made by vexomat_add_resources() for ${target}; edit the resource list instead.\n"
    "#include <iterator>\n\n"
    "#include \"ResourceTable.h\"\n\n"
    "__asm__(R\"(\n"
    "\t.pushsection .rodata.${prefix},\"a\",@progbits\n"
    "${assembly}"
    "\t.popsection\n"
    ")\");\n\n"
    "${declarations}\n"
    "constinit const resource_entry vexomat_resource_table[] = {\n"
    "${rows}"
    "};\n"
    "constinit const std::size_t vexomat_resource_count = std::size(vexomat_resource_table);\n")
  # Rewritten only when it changes, so a new configure does not rebuild it.
  configure_file("${source}.new" "${source}" COPYONLY)
  file(REMOVE "${source}.new")
  set_source_files_properties("${source}" PROPERTIES OBJECT_DEPENDS "${files}")

  add_library(${target} OBJECT
    "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Resources.cpp"
    "${source}")
  target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}")
  target_link_libraries(${target} PUBLIC vexomat_resources_api)
  if(arg_DEPENDS)
    add_dependencies(${target} ${arg_DEPENDS})
  endif()
endfunction()
