#include <cstdlib>

#include "driver/run.h"
#include "support/platform.h"

int main(int argc, char** argv) {
    telka::install_signal_handlers();
    telka::Console console = telka::Console::from_locale_names(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                                                                std::getenv("LANG"));
    console.platform = &telka::system_platform();
    return telka::run_guarded(argc, argv, {telka::system_platform(), console});
}
