# tarnel.mk: assembling with tarnel from GNU make (4.3 or later).
#
#   include /usr/share/tarnel/tarnel.mk
#   all: build/main.bin
#   $(eval $(call tarnel_image,build,src/main.a51,--listing --hex))
#
# tarnel_image(OUTPUT_FOLDER, SOURCE, OPTIONS) makes OUTPUT_FOLDER/NAME.bin
# from SOURCE (".a51" added to a file name without a dot, as tarnel adds
# it), with NAME.lst for --listing and NAME.hex (Intel HEX, without
# the 0FFh fill of ORG, written by srec_cat of the package srecord) for
# --hex, and NAME.map (every label and EQU name by address and by name, and
# the code ranges) for --map; NAME is SOURCE's file name up to its first
# dot. tarnel runs in SOURCE's folder, where include names are looked up, as
# when you run it there yourself; --dir FOLDER names another. The source tree is never
# written. A change to any file that SOURCE includes, also through other
# included files, makes the image again (OUTPUT_FOLDER/NAME.d records them),
# and a failed assembly leaves no image, listing or HEX behind.
#
# TARNEL_CHECK = 1 runs the checker of tarnel-lint on the same assembly: its
# warnings print in the build log, and with TARNEL_WERROR = 1 (which implies
# it) they fail the build as errors do. Each of the assembler's messages is
# printed again as path:line:column: error: message, which IDEs open. Both
# are read when the rule runs, so they may be set on make's command line;
# an image already up to date is not made again for them (make does not
# track options), but a failed check leaves no image, so the next build
# checks again.
#
# TARNEL_IMAGE and SREC_CAT name the programs that the rule runs; by
# default the tarnel-image installed beside this file, which holds the
# assembler, and srec_cat on PATH. TARNEL names the installed tarnel, for
# rules of your own. An image, listing or HEX that is a link is replaced by
# a file of its own, never written through.
#
# make splits file names at blanks: the sources, the output folder and the
# programs need paths without them. Installed under a path with a blank,
# this file stops make with an error, unless TARNEL and TARNEL_IMAGE are set.

tarnel_mk := $(lastword $(MAKEFILE_LIST))
ifeq ($(wildcard $(tarnel_mk)),)
ifneq ($(filter undefined,$(origin TARNEL) $(origin TARNEL_IMAGE)),)
$(error tarnel.mk: the path of this file holds a blank, which make cannot take: install tarnel where its \
  path has none, or set TARNEL and TARNEL_IMAGE to the programs)
endif
endif
TARNEL_PREFIX := $(abspath $(dir $(tarnel_mk))../..)
TARNEL ?= $(firstword $(wildcard $(TARNEL_PREFIX)/bin/tarnel) tarnel)
TARNEL_IMAGE ?= $(firstword $(wildcard $(TARNEL_PREFIX)/libexec/tarnel/tarnel-image) tarnel-image)
SREC_CAT ?= srec_cat

tarnel_source = $(if $(findstring .,$(notdir $(1))),$(1),$(1).a51)
tarnel_stem = $(firstword $(subst ., ,$(notdir $(1))))
tarnel_outputs = $(addprefix $(patsubst %/,%,$(1))/$(call tarnel_stem,$(2)),\
  .bin $(if $(filter --listing,$(3)),.lst) $(if $(filter --hex,$(3)),.hex) $(if $(filter --map,$(3)),.map))
tarnel_check_options = $(if $(filter 1,$(TARNEL_WERROR)),--werror,$(if $(filter 1,$(TARNEL_CHECK)),--check))

define tarnel_image
$(if $(filter --hex,$(3)),$(if $(shell command -v $(SREC_CAT)),,$(error tarnel_image($(2)): --hex needs srec_cat, \
  from the package srecord (apt-get install srecord), or SREC_CAT set to it)))
$(call tarnel_outputs,$(1),$(2),$(3)) &: $(call tarnel_source,$(2)) $$(wildcard $$(TARNEL_IMAGE))
	$$(TARNEL_IMAGE) --srec-cat $$(SREC_CAT) $$(tarnel_check_options) $(3) \
	  --depfile $(patsubst %/,%,$(1))/$(call tarnel_stem,$(2)).d -o $(1) $(2)
$(patsubst %/,%,$(1))/$(call tarnel_stem,$(2)).d: ;
-include $(patsubst %/,%,$(1))/$(call tarnel_stem,$(2)).d
endef
