# A test that can only fail, with its reason: cmake -DMESSAGE=... -P Fail.cmake
message(FATAL_ERROR "${MESSAGE}")
