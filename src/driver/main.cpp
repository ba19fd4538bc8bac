#include <clocale>

#include "driver/run.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    telka::Console console = telka::Console::from_locale();
    return telka::run_guarded(argc, argv, console);
}
