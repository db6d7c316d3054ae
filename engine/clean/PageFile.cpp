/*
 * Works out one page's source path, output name and output path from the job, then reads the
 * page's bytes; the output itself is not opened here.
 */
#include "engine/clean/PageFile.h"

#include "engine/base/FilePath.h"
#include "engine/clean/WholeFile.h"
#include "engine/run/OutputName.h"

namespace quillmere {

PageFile ReadPageFile(const ConversionJob& job, std::size_t file, std::size_t limit) {
  // `file` must be a valid index into the job's list of names.
  const std::string& name = job.fileNames[file];
  PageFile page;
  page.source = JoinPath(job.sourceFolder, name);
  page.outputName = OutputName(name, job.options);
  page.output = JoinPath(job.destinationFolder, page.outputName);
  page.bytes = ReadWholeFile(page.source, name, limit);
  return page;
}

}  // namespace quillmere
