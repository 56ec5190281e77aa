# Collects sources below a folder so that each feature folder only adds files, never edits lists.
function(orvelle_glob_sources out dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
    "${dir}/*.cpp" "${dir}/*.h")
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()

# The include root of one layer: a folder in the build tree that holds only a link named after the
# layer, so "<layer>/x.h" resolves through it and nothing beside the layer does. A target sees a
# layer's headers only by linking that layer's library (or, for the executable, by adding the root
# itself), never through the source root, so platform/ cannot include app/.
function(orvelle_layer_include_root out layer)
  set(_root ${PROJECT_BINARY_DIR}/include/${layer})
  file(MAKE_DIRECTORY ${_root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${layer} ${_root}/${layer} SYMBOLIC)
  set(${out} ${_root} PARENT_SCOPE)
endfunction()
