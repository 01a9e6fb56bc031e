lumo_fuzz_target(control_state SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/control_state_fuzz.cpp
  LIBS lumo_control_state)
