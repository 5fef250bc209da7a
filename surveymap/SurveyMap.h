#pragma once

#include <QColor>
#include <QImage>

class QPainter;

#include <cstddef>
#include <span>
#include <utility>

#include "surveymap/MapScales.h"
#include "survey/Survey.h"
#include "survey/SurveyMapData.h"
#include "surveymap/SurveyMapLayout.h"

namespace korvel {

// The most values of an axis a map draws: at 4 pixels a cell its
// image stays below 16,400 pixels a side and 640 MB for the largest grid
// (a million rates of one momentum would need gigabytes).
constexpr std::size_t kMostMapCells = 4000;

// Throws Error "a map draws at most 4,000 learning rates and 4,000 momenta,
// not <rates> and <momenta>" when a grid's map is beyond that, naming the
// axes' variables ("4,000 start values of Weight5 and 4,000 start values of
// Weight6"); korvel-lab and the window ask before the runs, not after an
// hour of them.
void CheckMapSize(const SurveyAxis& up, const SurveyAxis& across);

// A survey's map as data: the Y axis up, the X axis across, each cell's
// finished runs so far, and the title for the kind (the speed scale runs to
// the last sample of all the run's trainings).
SurveyMapData MapDataOf(const Survey& survey, MapKind kind = MapKind::Converged);
// The same before any run has finished: every cell knows its place and no run.
SurveyMapData EmptyMapDataOf(const SurveySettings& settings, MapKind kind);

// What the title says was run, in plain words: "random start weights",
// "all runs from the start values", "all runs from the trainer's record",
// "all runs from start.kvl"; then, when no axis varies them, ", learning
// rate 0.1" and ", momentum 0.3"; then ", 3 trainings a run" for more than one.
std::string SurveyRunCaption(const SurveySettings& settings);
// SurveyMapTitle (SurveyMapData.h) of a survey's settings: its training
// set's caption, SurveyRunCaption, its seeds.
std::string SurveyMapTitle(const SurveySettings& settings, MapKind kind);

// The map; a cell none of whose runs has finished is grey. Throws as
// CheckMapSize (on the Up and Across counts).
QImage RenderSurveyMap(const SurveyMapData& data);
// For a view that keeps its picture while the runs come in: the map as
// RenderSurveyMap draws it with that layout, but without the mark's ring,
// which the view draws over the picture itself, so that the ring can move
// without a new picture. RepaintSurveyMapCells then draws again only the
// cells given, (up, across), as their data now has them.
QImage RenderSurveyMapUnmarked(const SurveyMapData& data, const SurveyMapLayout& layout);
void RepaintSurveyMapCells(QImage& image, const SurveyMapData& data, const SurveyMapLayout& layout,
                           std::span<const std::pair<std::size_t, std::size_t>> cells);
// The ring at the layout's mark, if it has one.
void PaintSurveyMapMark(QPainter& painter, const SurveyMapLayout& layout);

// The map of the runs finished so far.
QImage RenderSurveyMap(const Survey& survey, MapKind kind = MapKind::Converged);

}  // namespace korvel
