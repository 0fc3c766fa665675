# Run by CPack after it has installed (and stripped) the programs into its
# staging tree (one tree per package): drops the compiler's .comment section as
# well, which Debian's own packaging tools leave out of every binary.
find_program(STRIP_PROGRAM strip REQUIRED)
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(GLOB programs "${stage}/usr/bin/*" "${stage}/*/usr/bin/*"
  "${stage}/usr/lib/vexomat/modules/*.so" "${stage}/*/usr/lib/vexomat/modules/*.so"
  "${stage}/*/usr/lib/*/libvexomat-flame.so.*.*")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${STRIP_PROGRAM} --remove-section=.comment ${program}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
