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
inline constexpr std::string_view kReadFailed = "ファイルの読み込みに失敗しました";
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

// Reading a MIDI file into a song.
inline constexpr std::string_view kMidiNotMidi = "MIDIファイルではありません";
inline constexpr std::string_view kMidiTruncated = "MIDIファイルが途中で切れています";
inline constexpr std::string_view kMidiBadLength = "MIDIファイルの長さの値が正しくありません";
inline constexpr std::string_view kMidiBadEvent = "MIDIファイルに読めないイベントがあります";
inline constexpr std::string_view kMidiFormat = "形式0と1のMIDIファイルだけを読み込めます";
inline constexpr std::string_view kMidiSmpte = "SMPTE形式の時間単位のMIDIファイルは読み込めません";
inline constexpr std::string_view kMidiBadDivision = "MIDIファイルの時間単位が正しくありません";
inline constexpr std::string_view kMidiNoSuchTrack = "指定したトラックがありません";
inline constexpr std::string_view kMidiBadChannel = "チャンネルは1～16の範囲で指定してください";
inline constexpr std::string_view kMidiNoNotes = "読み込める音符がありません";
// What an import changed to make the notes fit the notation; said after it succeeded.
inline constexpr std::string_view kImportOctaveMoved = "書けない高さの音符をオクターブ移しました";
inline constexpr std::string_view kImportNoteCut = "長すぎる音符を268435455ティックで切りました";
inline constexpr std::string_view kImportSilenceCut = "長すぎる休みを268435455ティックに縮めました";
inline constexpr std::string_view kImportTooShort = "短すぎる音符を読み込みませんでした";
inline constexpr std::string_view kImportOverlapped = "重なった音符は一番高い音だけを残しました";
inline constexpr std::string_view kImportTempoChanges = "途中のテンポの変化は読み込みませんでした";
inline constexpr std::string_view kImportTitleCut = "タイトルを短くしました";
// A song file that an import would replace without being asked to.
inline constexpr std::string_view kSongFileExists = "このファイルは既に存在します";
// Writing a score of the song.
inline constexpr std::string_view kScoreTooLong = "曲が長すぎて楽譜にできません";
// Transposing the event lines.
inline constexpr std::string_view kTransposeOutOfRange =
    "移調すると書ける音域(C0～b9)を外れる音符があります";
// Sending a song to the MIDI port of another synthesizer.
inline constexpr std::string_view kMidiPortNotFound = "MIDIポートが見つかりません";
inline constexpr std::string_view kMidiPortAmbiguous = "その名前で始まるMIDIポートが複数あります";
inline constexpr std::string_view kMidiPortOpenFailed = "MIDIポートを開けません";
inline constexpr std::string_view kMidiPortLost = "MIDIポートとの接続が切れました";
// The port chosen in an earlier run is not there: the built-in synthesizer plays.
inline constexpr std::string_view kMidiOutputBuiltIn = "内蔵シンセサイザーで演奏します";

}  // namespace lyrane::msg
