/*
 * Drives the openssl command-line tool through the shell and exchanges data with it by files in
 * the caller's TempDir, whose fixed names are overwritten on each use. RunOpenssl is the one entry
 * to the tool. Key generation, public-key export and the block-wise RSA encryption and decryption
 * each build their arguments on it, and each reports a failed run as false or nullopt.
 */
#include "net/OpensslTool.h"

#include <sys/wait.h>

#include <cstdlib>

namespace orrin::net::test {

using orrin::test::ReadFile;
using orrin::test::TempDir;
using orrin::test::WriteFile;

namespace {

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The tool's own Base64 form on one line ("-A"), written without a trailing line feed.
std::optional<std::string> OpensslBase64(const TempDir& dir, const std::string& bytes) {
  WriteFile(dir.File("b64-in.bin"), bytes);
  if (!RunOpenssl("base64 -A -in " + Quoted(dir.File("b64-in.bin")) + " -out " + Quoted(dir.File("b64-out.txt")))) {
    return std::nullopt;
  }
  std::string text = ReadFile(dir.File("b64-out.txt"));
  // Strips the line feeds the tool appends, so the text matches one-line Base64 produced
  // elsewhere.
  while (!text.empty() && text.back() == '\n') {
    text.pop_back();
  }
  return text;
}

}  // namespace

bool RunOpenssl(const std::string& arguments) {
  // Standard input from /dev/null keeps the tool from waiting on a prompt, and all its output is
  // discarded.
  const std::string command = "openssl " + arguments + " </dev/null >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  // std::system gives -1 when no shell could run, and a run ended by a signal fails WIFEXITED.
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool GenerateRsaKey(const std::string& path, int bits, KeyForm form) {
  if (form == KeyForm::Pkcs1) {
    // -traditional makes genrsa write the PKCS#1 form instead of PKCS#8.
    return RunOpenssl("genrsa -traditional -out " + Quoted(path) + " " + std::to_string(bits));
  }
  return RunOpenssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:" + std::to_string(bits) + " -out " +
                    Quoted(path));
}

std::optional<std::string> OpensslPublicPem(const TempDir& dir, const std::string& keyPath) {
  const std::string out = dir.File("derived-public.pem");
  if (!RunOpenssl("pkey -in " + Quoted(keyPath) + " -pubout -out " + Quoted(out))) {
    return std::nullopt;
  }
  return ReadFile(out);
}

std::optional<std::string> OpensslDecryptBlocks(const TempDir& dir, const std::string& keyPath,
                                                const std::string& base64, size_t blockSize) {
  WriteFile(dir.File("cache.txt"), base64);
  if (!RunOpenssl("base64 -d -A -in " + Quoted(dir.File("cache.txt")) + " -out " + Quoted(dir.File("cipher.bin")))) {
    return std::nullopt;
  }
  const std::string cipher = ReadFile(dir.File("cipher.bin"));
  // Each block must be whole: with a 2048-bit key and blockSize 256, 512 bytes decrypt as two
  // blocks, while 300 bytes or none give nullopt.
  if (cipher.empty() || cipher.size() % blockSize != 0) {
    return std::nullopt;
  }
  std::string plain;
  for (size_t offset = 0; offset < cipher.size(); offset += blockSize) {
    WriteFile(dir.File("block.bin"), cipher.substr(offset, blockSize));
    if (!RunOpenssl("pkeyutl -decrypt -inkey " + Quoted(keyPath) + " -pkeyopt rsa_padding_mode:pkcs1 -in " +
                    Quoted(dir.File("block.bin")) + " -out " + Quoted(dir.File("plain.bin")))) {
      return std::nullopt;
    }
    plain += ReadFile(dir.File("plain.bin"));
  }
  return plain;
}

std::optional<std::string> OpensslEncryptBlocks(const TempDir& dir, const std::string& publicKeyPath,
                                                const std::string& plain, size_t blockSize) {
  // PKCS#1 v1.5 padding takes 11 bytes of each block. With blockSize 256, a 500-byte plain text
  // goes out as chunks of 245, 245 and 10 bytes, giving 768 bytes of cipher. An empty plain text
  // skips the loop and encodes no bytes.
  const size_t chunkSize = blockSize - 11;
  std::string cipher;
  for (size_t offset = 0; offset < plain.size(); offset += chunkSize) {
    WriteFile(dir.File("chunk.bin"), plain.substr(offset, chunkSize));
    if (!RunOpenssl("pkeyutl -encrypt -pubin -inkey " + Quoted(publicKeyPath) +
                    " -pkeyopt rsa_padding_mode:pkcs1 -in " + Quoted(dir.File("chunk.bin")) + " -out " +
                    Quoted(dir.File("sealed.bin")))) {
      return std::nullopt;
    }
    cipher += ReadFile(dir.File("sealed.bin"));
  }
  return OpensslBase64(dir, cipher);
}

}  // namespace orrin::net::test
