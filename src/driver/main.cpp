#include <clocale>

#include "driver/run.h"
#include "support/work_file.h"

int main(int argc, char** argv) {
    telka::install_signal_handlers();
    std::setlocale(LC_ALL, "");
    telka::Console console = telka::Console::from_locale();
    return telka::run_guarded(argc, argv, console);
}
