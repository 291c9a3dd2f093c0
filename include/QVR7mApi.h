/* libQVR7mApi: the exported interface of the QVR-7m host library. */
#ifndef QVR7M_API_H
#define QVR7M_API_H

#include "qvr7m_types.h"
#include "qvr7m_option.h"
#include "qvr7m_environment.h"
#include "qvr7m_lines.h"
#include "qvr7m_jobdata.h"
#include "qvr7m_printers.h"
#include "qvr7m_reader.h"
#include "qvr7m_image_process.h"
#include "qvr7m_printer.h"
#include "qvbidi_types.h"
#include "qvbidi.h"
#include "qvr7m_job_file.h"
#include "qvr7m_model.h"
#include "qvr7m_job_tools.h"
#include "qvr7m_log.h"

#endif
