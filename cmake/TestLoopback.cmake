# The loopback block of this build tree's tests: 127.A.B.0/24, A and B taken
# from a hash of the build folder's path (1..254, so never 127.0.x.x). Two
# build trees on one machine run their tests on different addresses, each
# test on 127.A.B.N with its own N. Test programs get it compiled in as
# QVR7M_TEST_LOOPBACK ("127.A.B"); every test registered with ctest also
# gets it in the environment variable of the same name.
string(SHA1 qvr_loopback_hash "${PROJECT_BINARY_DIR}")
string(SUBSTRING "${qvr_loopback_hash}" 0 2 qvr_loopback_a)
string(SUBSTRING "${qvr_loopback_hash}" 2 2 qvr_loopback_b)
math(EXPR qvr_loopback_a "0x${qvr_loopback_a} % 254 + 1")
math(EXPR qvr_loopback_b "0x${qvr_loopback_b} % 254 + 1")
set(QVR7M_TEST_LOOPBACK "127.${qvr_loopback_a}.${qvr_loopback_b}")
