lumo_fuzz_target(instance_messages SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/instance_messages_fuzz.cpp
  LIBS lumo_hub lumo_framework lumo_platform)
add_dependencies(instance_messages_replay LumoSys)
if(TARGET instance_messages_fuzzer)
  add_dependencies(instance_messages_fuzzer LumoSys)
endif()
