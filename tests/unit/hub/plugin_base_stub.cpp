// Trivial CPluginBase bodies for the hub tests while no framework library is built: the hub
// code only calls the message operations, which the test instances override.
#include "framework/plugin_base.h"

// Stands in for the plug-in base class with the least behaviour that links. Latency, sample rate,
// bypass and the data block are kept in plain members, and those with a getter read back what was
// last set. Parameters, programs, chunks, MIDI and audio do nothing and answer with fixed values,
// so a value written through their setters can't be read back. No body calls another or takes a
// lock, so no call order is needed.
CPluginBase::CPluginBase() = default;
CPluginBase::~CPluginBase() = default;
void CPluginBase::setLatency(int samples) { mLatency = samples; }
int CPluginBase::getLatency() { return mLatency; }
void CPluginBase::setSampleRate(double rate) { mSampleRate = rate; }
double CPluginBase::getSampleRate() { return mSampleRate; }
PluginConfig CPluginBase::getConfig() { return mConfig; }
void CPluginBase::setBlockSize(int) {}
// Stays false even after setLatency stores a new value, so a caller polling for latency changes
// sees none.
bool CPluginBase::takeLatencyChanged() { return false; }
// Writes through both pointers without a check, so neither may be null. Both sizes come back as
// -1.
void CPluginBase::getWindowSizeHint(int* width, int* height) { *width = *height = -1; }
int CPluginBase::getNumParams() { return 0; }
int CPluginBase::getParamCount() { return 0; }
void CPluginBase::setParameterValue(int, float, int, bool, bool) {}
void CPluginBase::setParameter(int, float, int, bool, bool) {}
// Reads 0 whatever setParameter or setParameterValue was given, since both drop their arguments.
float CPluginBase::getParameter(int, bool) { return 0.0f; }
const char* CPluginBase::getParameterName(int) { return nullptr; }
float CPluginBase::getParameterMinimum(int) { return 0.0f; }
float CPluginBase::getParameterMaximum(int) { return 0.0f; }
float CPluginBase::getParameterDefault(int) { return 0.0f; }
int CPluginBase::getParameterIntegerProperty(int) { return 0; }
const char* CPluginBase::getParameterLabel(int) { return nullptr; }
void CPluginBase::setParameterFlags(int, int) {}
// The same value for each index; setParameterFlags doesn't alter it.
int CPluginBase::getParameterFlags(int) { return 3; }
bool CPluginBase::isParameterEnabled(int) { return true; }
bool CPluginBase::isParameterAutomatable(int) { return true; }
// True only for a null pointer: a real message is answered with false and never read. The query
// and notify calls below follow the same rule.
bool CPluginBase::editorMessage(void* message) { return !message; }
bool CPluginBase::editorQuery(void* message) { return !message; }
bool CPluginBase::editorNotify(void* message) { return !message; }
bool CPluginBase::getAllParameterValues(std::int32_t*) { return true; }
// False from the four message operations means not handled, which is what an object without
// overrides reports.
bool CPluginBase::routePut(void*) { return false; }
bool CPluginBase::routeGet(void*) { return false; }
bool CPluginBase::answerGet(void*) { return false; }
bool CPluginBase::acceptPut(void*) { return false; }
void* CPluginBase::getDataBlock() { return mDataBlock; }
// Stores the bare pointer: nothing is copied or freed, and the size has to be set separately
// through setDataBlockSize.
void CPluginBase::setDataBlock(void* block) { mDataBlock = block; }
int CPluginBase::getDataBlockSize() { return mDataBlockSize; }
void CPluginBase::setDataBlockSize(int bytes) { mDataBlockSize = bytes; }
void* CPluginBase::copyDataBlockOut(void*) { return nullptr; }
void* CPluginBase::copyDataBlockIn(void*) { return nullptr; }
int CPluginBase::getNumPrograms() { return 0; }
void CPluginBase::setProgram(int) {}
void CPluginBase::setProgramName(const char*) {}
void CPluginBase::getProgramName(char* name) { name[0] = 0; }
bool CPluginBase::getProgramNameIndexed(int, int, char*) { return false; }
// Leaves the caller's pointer untouched, so only the returned size of 0 tells that there is no
// chunk.
int CPluginBase::getChunk(void**, bool) { return 0; }
int CPluginBase::setChunk(const void*, int, bool) { return 0; }
// Succeeds with an empty text, so the buffer needs room for at least the closing zero.
bool CPluginBase::getVendorString(char* text) {
  text[0] = 0;
  return true;
}
void CPluginBase::setChannelCounts(int, int) {}
void CPluginBase::setBypass(bool onOff) { mBypass = onOff; }
void CPluginBase::setSuspended(bool) {}
void CPluginBase::process(void**, void**, int, int, int, int, int) {}
void CPluginBase::queueMidiEvents(const MidiEventRecord*, int) {}
// Sets both outputs, so a caller looping over count runs zero times and never reads the null
// records.
void CPluginBase::takeMidiEvents(const MidiEventRecord** records, int* count, int) {
  *records = nullptr;
  *count = 0;
}
void CPluginBase::handleMidiEvent(const MidiEventRecord&) {}
void CPluginBase::handleMidiBlock(const MidiEventRecord*, int) {}
void CPluginBase::setMidiBlockMode(bool) {}
void CPluginBase::setMidiRawMode(bool) {}
void CPluginBase::learnMidiController(int, int, int) {}
int CPluginBase::getClientLatency(int) { return 0; }
void CPluginBase::editorStateChanged(int, int) {}
void CPluginBase::hostedParameterChanged(int, int, float) {}
void CPluginBase::queueClientMidi(int, const MidiEventRecord*, int) {}
void CPluginBase::processClient(int, void**, void**, int, int, int, int) {}
int CPluginBase::getClientParameterBase() { return 0; }
void CPluginBase::sortDelivered(int) {}
