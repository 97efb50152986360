#pragma once

#include <string_view>

// The program's messages, in its own words. Shown in message boxes by the window
// and written to standard error by the command line.
namespace lyrane::msg {

inline constexpr std::string_view kNotLyraneData = "lyrane形式のデータではありません";
inline constexpr std::string_view kTitleTooLong = "タイトルが長すぎます";
inline constexpr std::string_view kTooManySteps = "扱えるデータは600ステップ程度までです";
inline constexpr std::string_view kOpenFailed = "ファイルオープンに失敗しました";
inline constexpr std::string_view kWriteFailed = "ファイルの書き込みに失敗しました";
inline constexpr std::string_view kCloseFailed = "ファイルクローズに失敗しました";
inline constexpr std::string_view kToneOutOfRange = "音色は0～127の範囲で指定してください";
inline constexpr std::string_view kDataError = "データエラーです";
// A song whose title or notes are more than a MIDI file can say.
inline constexpr std::string_view kSmfTooLarge = "曲が大きすぎてMIDIファイルに書けません";
// What is wrong with a bad token, said beside kDataError where there is room for it.
inline constexpr std::string_view kBadNoteName = "音名が正しくありません";
inline constexpr std::string_view kBadLength = "長さは0～268435455の範囲で指定してください";
inline constexpr std::string_view kTitleNineLines = "タイトルは9行以内で書いてください";
inline constexpr std::string_view kSaveFirst = "先にlyrane形式で保存してください";
inline constexpr std::string_view kWillSaveAs = "\nという名前で保存します";  // after the path
inline constexpr std::string_view kCannotOpenMedia = "ファイルを開けません";
inline constexpr std::string_view kFileChanged =
    "\nこのファイルは更新されています。\n\n保存しますか？";  // after SongFileName
// After the characters named, each as 「é」(U+00E9): why the editor refused them.
inline constexpr std::string_view kNotInShiftJis =
    "は曲ファイルの文字コード(Shift-JIS)にない文字のため入力できません";
// Why a file was not opened, told in a box's details after the path.
inline constexpr std::string_view kNotARegularFile = "通常のファイルではありません";
inline constexpr std::string_view kSongFileTooLarge =
    "ウィンドウで開ける曲ファイルは1MiB(1048576バイト)までです";
inline constexpr std::string_view kFileExists =
    "\nこのファイルは既に存在します。\n\n上書きしますか？";  // after the chosen path

}  // namespace lyrane::msg
