#pragma once

// The public decimal-to-binary64 vectors in SSHSUM_CORPUS_DIR:
//   decimal_binary64.tsv, double_rounding.tsv: token, path, and the binary64
//     bits under the 53-bit and the 64-bit precision setting;
//   long_path_tokens.txt: one token a line.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sshsum::testing {

struct CorpusRow {
  std::string token;
  std::string path;
  std::uint64_t expected_53;
  std::uint64_t expected_64;
};

inline std::vector<CorpusRow> read_corpus_table(const std::string &name) {
  std::ifstream in(std::string(SSHSUM_CORPUS_DIR) + "/" + name);
  std::vector<CorpusRow> rows;
  std::string line;
  std::getline(in, line); // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    CorpusRow r;
    std::string b53, b64;
    std::getline(fields, r.token, '\t');
    std::getline(fields, r.path, '\t');
    std::getline(fields, b53, '\t');
    std::getline(fields, b64, '\t');
    r.expected_53 = std::strtoull(b53.c_str(), nullptr, 16);
    r.expected_64 = std::strtoull(b64.c_str(), nullptr, 16);
    rows.push_back(r);
  }
  return rows;
}

inline std::vector<std::string> read_corpus_lines(const std::string &name) {
  std::ifstream in(std::string(SSHSUM_CORPUS_DIR) + "/" + name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

} // namespace sshsum::testing
