#pragma once
// The threads that read folders for the views. Their own pool, niced, so that reading a folder
// of 100,000 entries on both cores never takes the processor from the window's thread.
#include <QThreadPool>

QThreadPool *viewReaderPool();
