// How long one test may run: ctest ends a test after the build's test
// time-out, 300 seconds times the build's OLM_TEST_TIME_FACTOR (more in the
// sanitizer build, whose programs run several times slower).
//
// A program that a test starts to end itself unattended (a stand-in that
// must not outlive the test, such as olmprobe's lifetime) is given this
// long where it serves the test for the test's whole run: so it neither
// outlives the test nor ends before a slow build's test is done with it.
#ifndef TESTS_SUPPORT_TEST_TIMEOUT_H_
#define TESTS_SUPPORT_TEST_TIMEOUT_H_

namespace olm::testing {

// The build's test time-out, in seconds.
int TestTimeoutSeconds();

// How many times longer than the normal build's its programs may take
// (OLM_TEST_TIME_FACTOR): 1 there, more in the sanitizer build.
int TestTimeFactor();

}  // namespace olm::testing

#endif  // TESTS_SUPPORT_TEST_TIMEOUT_H_
