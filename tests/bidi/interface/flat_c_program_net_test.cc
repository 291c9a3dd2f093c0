// The strict C11 program of flat_c_program.c, linked with libQVR7mApi.so,
// run against the emulator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "emulator/emulator_fixture.h"
#include "support/loopback.h"

namespace {

using qvr::test::loopback;

TEST(FlatCProgram, RunsAgainstTheEmulator) {
  qvr::test::PrinterEmulator emulator(loopback(214));
  ASSERT_TRUE(emulator.problem().empty()) << emulator.problem();
  const std::string command = std::string(QVR_FLAT_C_PROGRAM) + " " + loopback(214);
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
