#include "run/command_line.hpp"
#include "run/run_sequence.hpp"

int main(int argc, char **argv) {
  if (const auto status = sshsum::answer_command_line(argc, argv))
    return *status;
  if (argc > 1)
    return sshsum::run_program(sshsum::run_options(argc, argv));
  return sshsum::run_program();
}
