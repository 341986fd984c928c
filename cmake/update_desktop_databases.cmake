# Run at install: the desktop reads MIME types, and which application opens
# them, only from its databases, so both are rebuilt when installing into a
# prefix that has them. Never while staging into DESTDIR: there the package's
# own triggers rebuild them on the target system. The tools report a
# rejected file only in their messages, never in their exit status.
function(update_database tool folder)
  find_program(program_${tool} ${tool})
  if(NOT program_${tool})
    message(STATUS "${tool} is missing: ${folder} is not brought up to date")
    return()
  endif()
  execute_process(COMMAND ${program_${tool}} ${folder} RESULT_VARIABLE result ERROR_VARIABLE messages OUTPUT_QUIET)
  if(NOT result EQUAL 0 OR messages MATCHES "Error")
    message(FATAL_ERROR "${tool} rejected what was installed into ${folder}: ${messages}")
  endif()
endfunction()

if(NOT DEFINED ENV{DESTDIR} OR "$ENV{DESTDIR}" STREQUAL "")
  update_database(update-mime-database "${CMAKE_INSTALL_PREFIX}/share/mime")
  update_database(update-desktop-database "${CMAKE_INSTALL_PREFIX}/share/applications")
endif()
