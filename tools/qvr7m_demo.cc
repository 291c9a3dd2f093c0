// The main job on the embedded default: a garment white-and-colour job on the
// 16x18 platen at 1212, taken through the option check, normalisation,
// parameters and estimates, with a summary on standard output.
#include <cstdio>
#include <cstring>

#include "QVR7mApi.h"
#include "pipeline/environment.h"

namespace {

// Returns the embedded default job; nothing to release.
_QVR7M_OPTION defaultJob() {
  _QVR7M_OPTION option{};
  option.copies = 1;
  std::strcpy(option.jobName, "QVR-7m sample");
  option.printMethod = 0;
  option.pageSize = 1;  // 16x18
  option.inkMode = 2;   // WhiteColor
  option.resolution = 1;
  option.inkVolume = 10;
  option.highlight = 5;
  option.mask = 3;
  option.minWhite = 1;
  option.choke = 2;
  option.saturation = 20;
  option.brightness = 20;
  option.contrast = 20;
  return option;
}

}  // namespace

int main() {
  _QVR7M_OPTION option = defaultJob();
  int rc = QVR7m_CheckOption(0, option);
  if (rc != 0) {
    std::fprintf(stderr, "ERROR: the default job fails the option check with %d\n", rc);
    return 1;
  }
  QVR7m_ModifyOption(&option);
  PRINT_INFO print = QVR7m_OptionToPrintInfo(option);
  OUTPUT_INFO output = QVR7m_OptionToOutputInfo(1, option);

  char driver[260];
  QVR_GetDriverPath(driver);
  std::printf("Job            : %s, %u copy, platen %.36s (%d x %d dots)\n", option.jobName, print.copies,
              print.platenName, print.platenWidth, print.platenHeight);
  std::printf("Resolution     : codes %u/%u%s\n", output.resolution.horizontal, output.resolution.vertical,
              output.highQuality ? " high quality" : "");
  std::printf("Whiteness      : %d\n", QVR7m_GetWhiteness(option));
  std::printf("Passes         : %d\n", QVR7m_GetPrintTime(option));
  std::printf("Print time     : %d%% of a four-pass job\n", QVR7m_GetPrintTimeDisp(option));
  std::printf("Pass mode      : %u\n", output.white.passMode);
  std::printf("Driver folder  : %s (SetupMode %d)\n", driver, QVR_GetCustomMode(QVR7M_MODEL_BIT));
  char cpu[49] = {};
  std::memcpy(cpu, output.environment + 20, 48);
  std::printf("Environment    : origin %u, OS %u.%u.%u, CPU %s\n", output.environment[0], output.environment[17],
              output.environment[18], output.environment[19], cpu);
  return 0;
}
