/*
 * Reads and edits the song grid by cell, by position or by rectangle, and holds the position and
 * bounds that song play follows. Rectangles are given as two corners, each a track followed by a
 * position. Tracks, positions and patterns are all int16_t, so the compiler accepts swapped
 * arguments silently.
 */
#pragma once
// Song grid: one column of 2000 cells per track, naming the pattern the track plays at each
// position; the song position, start and end; the recording flag.
#include "engine/api/export.h"

extern "C" {
int16_t vnGetSongCell(int16_t track, int16_t position) VN_API(VNGETSONGCELL);
void vnSetSongCell(int16_t track, int16_t position, int16_t pattern) VN_API(VNSETSONGCELL);
// Takes no track: a column in this name is one position, not a track's own run of cells.
void vnSetSongCol(int16_t position, int16_t pattern) VN_API(VNSETSONGCOL);
void vnSetSongGrid(int16_t track1, int16_t position1, int16_t track2, int16_t position2,
                   int16_t pattern) VN_API(VNSETSONGGRID);
void vnSongSetRange(int16_t track1, int16_t position1, int16_t track2, int16_t position2,
                    int16_t pattern) VN_API(VNSONGSETRANGE);
void vnSongRangeCopy(int16_t track1, int16_t position1, int16_t track2, int16_t position2,
                     int16_t dstTrack, int16_t dstPosition) VN_API(VNSONGRANGECOPY);
// The count stands before the pattern: (5, 2, 7) means position 5, count 2, pattern 7.
int16_t vnInsertSongCol(int16_t position, int16_t count, int16_t pattern) VN_API(VNINSERTSONGCOL);
int16_t vnDeleteSongCol(int16_t position, int16_t count) VN_API(VNDELETESONGCOL);
void vnSetSongPos(int16_t position) VN_API(VNSETSONGPOS);
int16_t vnGetSongPos() VN_API(VNGETSONGPOS);
// In kSongPlay the end is where play turns back to the song start.
void vnSetSongEnd(int16_t position) VN_API(VNSETSONGEND);
int16_t vnGetSongEnd() VN_API(VNGETSONGEND);
void vnSetSongStart(int16_t position) VN_API(VNSETSONGSTART);
int16_t vnGetSongStart() VN_API(VNGETSONGSTART);
uint8_t vnRecording() VN_API(VNRECORDING);
void vnSetRecording(uint8_t flag) VN_API(VNSETRECORDING);
}
