/*
 * Builds the ways a run can end early, binding text, stream and exit status together so that the
 * place that throws supplies just the details.
 */
#include "console/fatal.h"

#include "text/fixed_texts.h"
#include "console/i18n.h"

namespace telka {

Fatal Fatal::file_not_found(const std::string& path, std::string diagnostic) {
    return Fatal(fixed::kFileNotFound + shown(path) + "\n", false, Stream::err, kExitFile, std::move(diagnostic));
}

Fatal Fatal::not_created(const std::string& path, std::string diagnostic) {
    return Fatal(fixed::kNotCreated + shown(path) + "\n", false, Stream::err, kExitFile, std::move(diagnostic));
}

// Marked as encoded because the fixed text is Shift-JIS already; the number after it is ASCII, the
// same in both encodings.
Fatal Fatal::bad_config(int number, std::string diagnostic) {
    return Fatal(fixed::kBadConfig + std::to_string(number) + "\n", true, Stream::out, kExitInput,
                 std::move(diagnostic));
}

Fatal Fatal::unended_body(std::string diagnostic) {
    return Fatal(fixed::kBodyError, false, Stream::out, kExitInput, std::move(diagnostic));
}

Fatal Fatal::file_failure(std::string text) { return Fatal(std::move(text), false, Stream::err, kExitFile); }

Fatal Fatal::bad_input(std::string text) { return Fatal(std::move(text), false, Stream::err, kExitInput); }

// Any status but kExitInput becomes a file failure, so the exception then carries kExitFile
// whatever number was passed.
void fail(int status, std::string_view message) {
    std::string text = program_message(message);
    throw status == kExitInput ? Fatal::bad_input(std::move(text)) : Fatal::file_failure(std::move(text));
}

}  // namespace telka
