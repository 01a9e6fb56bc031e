# The two plug-ins' setChunk with whatever a damaged project file holds. The Control's seeds are
# real chunks with hosted fixtures in its rows.
lumo_fuzz_target(control_chunk SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/control_chunk_fuzz.cpp
  LIBS lumo_control)
lumo_fuzz_target(client_chunk SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/client_chunk_fuzz.cpp
  LIBS lumo_client)
foreach(t control_chunk_replay client_chunk_replay control_chunk_fuzzer client_chunk_fuzzer)
  if(TARGET ${t})
    add_dependencies(${t} LumoSys fx_gain fx_chunks fx_params12)
  endif()
endforeach()
