#pragma once
// The enciphered data files and the asset server's files: sealed texts and generated pictures.
#include <cstdio>
#include <string>

// One enciphered data file from "PATH | FILE [| damaged]" (see "datafile.1"): the 20-byte digest of the
// cipher text, then the cipher text of FILE's bytes under the game's data pass phrase; false with the reason.
bool WriteDataFile(const std::string& rawFolder, const std::string& value, std::string* error);
// One generated picture of the asset server folder from "NAME | width height | r g b a": the colour with a
// darker diagonal band, written as NAME (a plain file name) under `folder`; false with the reason.
bool WriteAssetServerPicture(const std::string& folder, const std::string& value, std::string* error);
// "NAME | sealed KEY | PATH": a sample file the asset server serves sealed as the game's remote files are
// (the SHA-1 of the sealed bytes, then the text sealed with the key text KEY), written as NAME (a plain
// file name) under `folder`; false with the reason. Needs the script runtime running.
bool IsSealedAssetServerFile(const std::string& value);
bool WriteSealedAssetServerFile(const std::string& folder, const std::string& value, std::string* error);
