# The Windows build's fixture "ov_testserver": the tests under Wine reach a
# native ottervane-testserver (scripts/test builds the native preset first).
set(OV_NATIVE_TESTSERVER "${CMAKE_SOURCE_DIR}/build/native/bin/ottervane-testserver" CACHE FILEPATH
    "The native ottervane-testserver that the Windows tests reach under Wine")
set(OV_TESTSERVER_STATE ${CMAKE_BINARY_DIR}/testserver)
set(OV_FIXTURE_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/testserver_fixture.sh)

add_test(NAME ov_testserver_start COMMAND sh ${OV_FIXTURE_SCRIPT} start ${OV_NATIVE_TESTSERVER} ${OV_TESTSERVER_STATE})
set_tests_properties(ov_testserver_start PROPERTIES FIXTURES_SETUP ov_testserver TIMEOUT 60)

# Trust in the server's authority goes into this build's Wine prefix only.
ov_executable(ov_trust_test_ca SOURCES trust_test_ca_win32.cpp DEPS crypt32)
string(REPLACE "/" "\\" OV_TESTSERVER_INFO_DOS "Z:${OV_TESTSERVER_STATE}/info")
add_test(NAME ov_testserver_trust COMMAND ov_trust_test_ca ${OV_TESTSERVER_INFO_DOS})
set_tests_properties(ov_testserver_trust PROPERTIES FIXTURES_SETUP ov_testserver DEPENDS ov_testserver_start
  TIMEOUT 120)

add_test(NAME ov_testserver_stop COMMAND sh ${OV_FIXTURE_SCRIPT} stop ${OV_NATIVE_TESTSERVER} ${OV_TESTSERVER_STATE})
set_tests_properties(ov_testserver_stop PROPERTIES FIXTURES_CLEANUP ov_testserver)
