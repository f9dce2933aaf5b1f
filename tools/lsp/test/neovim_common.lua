-- What every Neovim test of the server needs: a failure that quits with
-- status 1 and says what, a wait for a condition, the line of a buffer that
-- holds a text, and the cursor put on a word.
--   local t = dofile(here .. 'neovim_common.lua')('neovim_actions')
return function(name)
  local t = {}

  function t.fail(message)
    io.stderr:write(name .. ': ' .. message .. '\n')
    vim.cmd('cquit 1')
  end

  function t.wait(what, condition)
    if not vim.wait(20000, condition, 20) then
      t.fail('timed out waiting for ' .. what)
    end
  end

  -- The line (1-based) of the first line of the buffer that equals `text`.
  function t.line_of(buf, text)
    for i, line in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do
      if line == text then
        return i
      end
    end
    t.fail('no line "' .. text .. '" in ' .. vim.api.nvim_buf_get_name(buf))
  end

  -- Puts the cursor on the first `word` of line `lnum`.
  function t.cursor_on(buf, lnum, word)
    local line = vim.api.nvim_buf_get_lines(buf, lnum - 1, lnum, false)[1]
    local column = line:find(word, 1, true)
    if not column then
      t.fail('no "' .. word .. '" on line ' .. lnum)
    end
    vim.api.nvim_win_set_cursor(0, { lnum, column })
  end

  return t
end
