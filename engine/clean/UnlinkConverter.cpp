#include "engine/clean/UnlinkConverter.h"

#include <cerrno>
#include <new>

#include "engine/EInOutError.h"
#include "engine/run/MemoryBudget.h"
#include "engine/clean/PageFile.h"

namespace quillmere {

class UnlinkConverter::UnlinkWorker : public ModeConverter::Worker {
 public:
  explicit UnlinkWorker(const UnlinkConverter& owner) : owner_(owner) {}

  std::unique_ptr<OutputFile> Convert(std::size_t file, FileContext& context) override {
    const ConversionJob& job = owner_.job_;
    const std::string& name = job.fileNames[file];
    const PageFile read = ReadPageFile(job, file, owner_.fileLimit_);
    const std::string& page = read.bytes;
    auto output = context.OpenOutput(read.output);
    text_.clear();
    // Beats inside the page, so that a page of many megabytes shows its progress and
    // hears a cancel before it is done.
    FileContext::Span beat(context, 0, page.size());
    try {
      owner_.formats_.For(name).UnlinkMarks(page, text_, &beat, job.batch, owner_.fileLimit_);
    } catch (const std::bad_alloc&) {
      throw EInOutError(ENOMEM, "Not enough memory to convert " + name, "converting", read.source);
    }
    context.Read(page.size());
    context.Write(*output, text_);
    return output;
  }

 private:
  const UnlinkConverter& owner_;
  std::string text_;
};

// The output is never longer than the page, so a page, the text of a page in another
// encoding and the output fit in a third of the budget for each of two workers.
UnlinkConverter::UnlinkConverter(const ConversionJob& job, PageFormats formats)
    : job_(job), formats_(formats), fileLimit_(RunMemoryBudget(job) / 6) {}

std::unique_ptr<ModeConverter::Worker> UnlinkConverter::NewWorker() const {
  return std::make_unique<UnlinkWorker>(*this);
}

}  // namespace quillmere
