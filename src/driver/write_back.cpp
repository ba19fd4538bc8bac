#include "driver/write_back.h"

namespace telka {

std::vector<std::string> run_write_back(const std::string& message_path, WorkFile& work_file,
                                        const FileIdentity& read) {
    return work_file.commit(message_path, read);
}

}  // namespace telka
