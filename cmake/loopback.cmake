# Targets that compile tests/support/loopback_server.cpp: HTTPS through OpenSSL where the build has it
# (not the Windows cross build), Winsock on Windows.
function(tollvane_use_loopback target)
  if(WIN32)
    target_compile_definitions(${target} PRIVATE TOLLVANE_LOOPBACK_TLS=0)
    target_link_libraries(${target} PRIVATE ws2_32)
  else()
    find_package(OpenSSL REQUIRED COMPONENTS SSL Crypto)
    target_compile_definitions(${target} PRIVATE TOLLVANE_LOOPBACK_TLS=1)
    target_link_libraries(${target} PRIVATE OpenSSL::SSL)
  endif()
endfunction()
